#include "widgetdialogs.h"

#include "programend.h"

#include "core/log.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {
struct TBtnMap {
    TMsgDlgBtn Btn;
    QMessageBox::StandardButton Std;
    TModalResult Result;
};
const TBtnMap kButtons[] = {
    {mbYes, QMessageBox::Yes, mrYes},         {mbNo, QMessageBox::No, mrNo},
    {mbOK, QMessageBox::Ok, mrOk},            {mbCancel, QMessageBox::Cancel, mrCancel},
    {mbAbort, QMessageBox::Abort, mrAbort},   {mbRetry, QMessageBox::Retry, mrRetry},
    {mbIgnore, QMessageBox::Ignore, mrIgnore}, {mbYesToAll, QMessageBox::YesToAll, mrYesToAll},
    {mbNoToAll, QMessageBox::NoToAll, mrNoToAll}, {mbClose, QMessageBox::Close, mrClose},
};

// While the program ends no box opens but the end's own questions, and a
// report (nothing to choose) none at all: the one refused is logged, its
// answer a Cancel.
bool Refused(const QString &What, bool Report = false) {
    if (!(Report ? ProgramEnding() : ProgramEndRefusesWindows()))
        return false;
    WriteLog(false, QStringLiteral("Dialogs"), QStringLiteral("Refused"),
             QStringLiteral("not asked, the program ends: ") + What);
    return true;
}
} // namespace

TModalResult TWidgetDialogs::MessageDlg(const QString &Caption, const QString &Text, TMsgDlgType Type,
                                        TMsgDlgButtons Buttons, TMsgDlgBtn Default) {
    // Nobody answers at a log-out, and once the end has asked its questions
    // no box opens: nothing is asked, and the asker holds on to nothing it
    // would have done on a yes. A report (nothing to choose) is none of the
    // end's questions: once an end runs it shows at no time, also between
    // them (an answer that lands as the end closes its window); its words
    // are said by its caller.
    if (Refused(Caption.isEmpty() ? Text.left(80) : Caption, Buttons == TMsgDlgButtons(mbOK)))
        return mrCancel;
    // A label shows and reads its lines without the raw carriage returns of
    // the language file's line breaks. The window policy says the text.
    QString text = Text;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QMessageBox box(QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    box.setWindowTitle(Caption.isEmpty() ? QApplication::applicationDisplayName() : Caption);
    box.setText(text);
    switch (Type) {
    case mtWarning: box.setIcon(QMessageBox::Warning); break;
    case mtError: box.setIcon(QMessageBox::Critical); break;
    case mtInformation: box.setIcon(QMessageBox::Information); break;
    case mtConfirmation: box.setIcon(QMessageBox::Question); break;
    default: break;
    }
    QMessageBox::StandardButtons std;
    for (const auto &b : kButtons)
        if (Buttons & b.Btn)
            std |= b.Std;
    if (Buttons & mbAll)
        std |= QMessageBox::YesToAll;
    box.setStandardButtons(std);
    for (const auto &b : kButtons)
        if (b.Btn == Default)
            box.setDefaultButton(b.Std);
    const int r = box.exec();
    for (const auto &b : kButtons)
        if (r == b.Std)
            return b.Result;
    return mrCancel;
}

bool TWidgetDialogs::InputQuery(const QString &Caption, const QString &Prompt, QString &Value) {
    if (Refused(Caption))
        return false;
    bool ok = false;
    const QString v = QInputDialog::getText(QApplication::activeWindow(), Caption, Prompt, QLineEdit::Normal, Value, &ok);
    if (ok)
        Value = v;
    return ok;
}

bool TWidgetDialogs::SaveFileDlg(const QString &Title, QString &FileName) {
    if (Refused(Title))
        return false;
    // The caller asks about an existing file itself (with its own spoken question).
    const QString f = QFileDialog::getSaveFileName(QApplication::activeWindow(), Title, FileName, QString(), nullptr,
                                                   QFileDialog::DontConfirmOverwrite);
    if (f.isEmpty())
        return false;
    FileName = f;
    return true;
}

bool TWidgetDialogs::OpenFileDlg(const QString &Title, QString &FileName) {
    if (Refused(Title))
        return false;
    const QString f = QFileDialog::getOpenFileName(QApplication::activeWindow(), Title, FileName);
    if (f.isEmpty())
        return false;
    FileName = f;
    return true;
}

bool TWidgetDialogs::OpenFileDlgFilter(const QString &Title, const QString &Filter, QString &FileName) {
    if (Refused(Title))
        return false;
    // Qt's own chooser: the same on every desktop, and reachable by keys in tests.
    const QString f = QFileDialog::getOpenFileName(QApplication::activeWindow(), Title, FileName, Filter, nullptr,
                                                   QFileDialog::DontUseNativeDialog);
    if (f.isEmpty())
        return false;
    FileName = f;
    return true;
}
