#include "qttexts.h"

#include "core/log.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

namespace {
QPointer<QTranslator> gQtTexts;
}

bool LoadQtTexts(const QString &LangId) {
    if (!QCoreApplication::instance())
        return false;
    if (gQtTexts) {
        QCoreApplication::removeTranslator(gQtTexts);
        delete gQtTexts;
    }
    const QString code = LangId.trimmed().toLower();
    if (code.isEmpty() || code == QLatin1String("en"))
        return true;
    auto *t = new QTranslator(QCoreApplication::instance());
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!t->load(QStringLiteral("qtbase_") + code, dir)) {
        delete t;
        WriteLog(true, QStringLiteral("KvxShared"), QStringLiteral("LoadQtTexts"),
                 QStringLiteral("no Qt translation, Qt's texts stay English"),
                 QStringLiteral("Dir: ") + dir + QStringLiteral(" LangId: ") + code);
        return false;
    }
    QCoreApplication::installTranslator(t);
    gQtTexts = t;
    return true;
}
