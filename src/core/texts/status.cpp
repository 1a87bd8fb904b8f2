#include "status.h"

#include "core/dialogs.h"
#include "texts.h"

#include <QCoreApplication>
#include <QThread>
#include <functional>

namespace {
// Without a window: the panel is a text, and there is no speech.
class TTextOnlySink : public IStatusSink {
public:
    QString PanelText() const override { return FText; }
    void SetPanelText(const QString &Text) override { FText = Text; }
    bool SpeechToggleOn() const override { return false; }
    bool SpeechExists() const override { return false; }
    void Speak(const QString &, bool) override {}
    bool OnAirLocal() const override { return false; }

private:
    QString FText;
};

TTextOnlySink &TextOnlySink() {
    static TTextOnlySink s;
    return s;
}

IStatusSink *gSink = nullptr;
int gStatusAcc = 0;
bool gPurgeHeld = false;
QString gLastSpoken;
int gSpokenCount = 0;
bool gProgressShown = false; // the panel holds a progress line
bool gSealed = false;        // the program's last words were said
// The presenter's input the last text followed.
int gInputSerial = 0;
int gLastInput = -1;

void SpeakOn(IStatusSink &Sink, const QString &Text, bool Purge) {
    // Two parts of the program that both speak for the same moment (a
    // window's opening and its focus, a page and its control, a list and its
    // first row as the focus lands on it) must not make the presenter hear
    // the line twice: with no key or click between, the same text is said
    // once.
    if (gSealed)
        return;
    const bool again = gSpokenCount > 0 && Text == gLastSpoken && gLastInput == gInputSerial;
    gLastSpoken = Text;
    gLastInput = gInputSerial;
    ++gSpokenCount;
    if (!again)
        Sink.Speak(Text, Purge && !gPurgeHeld);
}

// Widgets belong to the main thread: a call from elsewhere is handed over.
bool HandOver(std::function<void()> Call) {
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread())
        return false;
    QMetaObject::invokeMethod(app, std::move(Call), Qt::QueuedConnection);
    return true;
}

void DoStatus(const QString &Text, bool Append, bool ShowBox, bool Always) {
    if (HandOver([=] { DoStatus(Text, Append, ShowBox, Always); }))
        return;
    const QString text = Text == QLatin1String("..") ? Tr(QStringLiteral("FTP-Func-Dir-Up")) : Text;
    IStatusSink &sink = StatusSink();
    // A progress line is no message to add to: what follows takes its place.
    if (Append && gStatusAcc > 0 && !gProgressShown)
        sink.SetPanelText(sink.PanelText() + QStringLiteral(" | ") + text);
    else
        sink.SetPanelText(text);
    gProgressShown = false;
    if ((Always || sink.SpeechToggleOn()) && sink.SpeechExists())
        SpeakOn(sink, text, !Append && gStatusAcc <= 0);
    if (Append)
        gStatusAcc += int(text.size());
    if (ShowBox)
        Dialogs().MessageDlg(QString(), text, mtInformation, mbOK, mbOK);
}
} // namespace

void SetStatusSink(IStatusSink *Sink) {
    gSink = Sink;
    gSealed = false;
}
IStatusSink &StatusSink() { return gSink ? *gSink : TextOnlySink(); }

void StatusMsg(const QString &Text, bool Append, bool ShowBox) { DoStatus(Text, Append, ShowBox, false); }

void StatusNew(const QString &Text) {
    if (HandOver([=] { StatusNew(Text); }))
        return;
    gStatusAcc = 0;
    StatusMsg(Text, false, false);
}

void StatusAdd(const QString &Text, bool Append) { StatusMsg(Text, Append, false); }

void StatusSpeakAlways(const QString &Text, bool Append, bool ShowBox) { DoStatus(Text, Append, ShowBox, true); }

void StatusProgress(const QString &Line, const QString &Spoken) {
    if (HandOver([=] { StatusProgress(Line, Spoken); }))
        return;
    IStatusSink &sink = StatusSink();
    sink.SetPanelText(Line);
    gProgressShown = true;
    if (!Spoken.isEmpty() && sink.SpeechToggleOn() && sink.SpeechExists())
        SpeakOn(sink, Spoken, false);
}

QString OALKey(const QString &Key) {
    if (!StatusSink().OnAirLocal())
        return Key;
    if (Key.startsWith(QLatin1String("PCL-OAL-")))
        return QStringLiteral("PCL-OALL-") + Key.mid(8);
    if (Key.startsWith(QLatin1String("OAL-")))
        return QStringLiteral("OALL-") + Key.mid(4);
    return Key;
}

QString StatusPanelText() { return StatusSink().PanelText(); }

void HoldSpeechPurge(bool Hold) { gPurgeHeld = Hold; }
void SealSpeech() { gSealed = true; }
bool SpeechSealed() { return gSealed; }
void SpeechInput() { ++gInputSerial; }
bool SpeechPurgeHeld() { return gPurgeHeld; }
QString LastStatusSpeech() { return gLastSpoken; }
int StatusSpeechCount() { return gSpokenCount; }

void SpeakFocusText(const QString &Text) {
    IStatusSink &sink = StatusSink();
    if (sink.SpeechToggleOn() && sink.SpeechExists())
        SpeakOn(sink, Text, true);
}

int StatusAcc() { return gStatusAcc; }
void SetStatusAcc(int Value) { gStatusAcc = Value; }

QString SqlConnErrText(const QString &Host) {
    if (Host.trimmed().isEmpty())
        return Tr(QStringLiteral("SQL-Conn-NoHost-Msg"));
    return TransLang(QStringLiteral("SQL-Conn-Err-Msg"), {Host});
}
