#include "qttexts.h"

#include "core/log.h"

#include <QCoreApplication>
#include <QAbstractItemView>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QLibraryInfo>
#include <QPointer>
#include <QTabBar>
#include <QToolButton>
#include <QTranslator>

namespace {
// Only what the program's windows show of Qt: its dialogs, buttons and edit
// menus. Qt's error texts (sockets, files, databases) stay as they are: they
// go to the log as well, which is read in one language.
class TQtWindowTexts : public QTranslator {
public:
    using QTranslator::QTranslator;
    QString translate(const char *Context, const char *Source, const char *Disambiguation, int N) const override {
        static const char *const kContexts[] = {
            "QPlatformTheme",   "QMessageBox", "QDialogButtonBox", "QInputDialog", "QFileDialog",
            "QFileSystemModel", "QLineEdit",   "QWidgetTextControl", "QScrollBar", "QAbstractSpinBox",
            "QColorDialog",     "QFontDialog", "QCalendarWidget",  "QShortcut",   "QAccessibleActionInterface",
            "QWizard",          "QErrorMessage", "QTabBar"};
        for (const char *c : kContexts)
            if (qstrcmp(Context, c) == 0)
                return QTranslator::translate(Context, Source, Disambiguation, N);
        return QString();
    }
};

QPointer<QTranslator> gQtTexts;

// The chooser's size and date columns as the default locale writes them
// (Qt's file model writes them in the machine's locale).
class TChooserTexts : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex &Index, int Role) const override {
        if (Role == Qt::DisplayRole && (Index.column() == kSizeColumn || Index.column() == kTimeColumn))
            if (auto *files = qobject_cast<QFileSystemModel *>(sourceModel())) {
                const QFileInfo info = files->fileInfo(mapToSource(Index));
                if (Index.column() == kTimeColumn)
                    return QLocale().toString(info.lastModified(), QLocale::ShortFormat);
                if (!info.isDir())
                    return QLocale().formattedDataSize(info.size());
            }
        return QIdentityProxyModel::data(Index, Role);
    }

private:
    static constexpr int kSizeColumn = 1, kTimeColumn = 3;
};
} // namespace

bool LoadQtTexts(const QString &LangId) {
    if (!QCoreApplication::instance())
        return false;
    if (gQtTexts) {
        QCoreApplication::removeTranslator(gQtTexts);
        delete gQtTexts;
    }
    const QString code = LangId.trimmed().toLower();
    if (!code.isEmpty())
        QLocale::setDefault(QLocale(code));
    if (code.isEmpty() || code == QLatin1String("en"))
        return true;
    auto *t = new TQtWindowTexts(QCoreApplication::instance());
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

void RetranslateQtControls(QWidget *Root) {
    if (!Root)
        return;
    // Qt names a tab bar's scroll buttons when it makes them, in the language
    // of that moment.
    for (QTabBar *bar : Root->findChildren<QTabBar *>()) {
        if (auto *b = bar->findChild<QToolButton *>(QStringLiteral("ScrollLeftButton"), Qt::FindDirectChildrenOnly))
            b->setAccessibleName(QTabBar::tr("Scroll Left"));
        if (auto *b = bar->findChild<QToolButton *>(QStringLiteral("ScrollRightButton"), Qt::FindDirectChildrenOnly))
            b->setAccessibleName(QTabBar::tr("Scroll Right"));
    }
}

void ChooserInProgramLanguage(QFileDialog *Chooser) {
    // A native chooser has no views of Qt's: it words its rows itself.
    if (!Chooser || !Chooser->findChild<QAbstractItemView *>())
        return;
    if (dynamic_cast<TChooserTexts *>(Chooser->proxyModel()))
        return;
    Chooser->setLocale(QLocale());
    Chooser->setProxyModel(new TChooserTexts(Chooser));
}
