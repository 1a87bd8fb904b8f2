#include "status.h"

#include "core/dialogs.h"
#include "texts.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QList>
#include <QStringList>
#include <QThread>
#include <functional>
#include <type_traits>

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
// What the program says within this long of the presenter's key or click
// is that key's output (its outcome, the windows it opens or closes, the
// focus that follows); later texts are the peers' news, each said as it
// comes (a state that came back is said again).
constexpr qint64 kKeyOutputMs = 4000;
// When the presenter's last key or click came in (-1: none yet).
qint64 gKeyAt = -1;
// What was said since the presenter's last key or click.
QStringList gSaidForKey;
// The presenter's input the last text followed (outside a key's output a
// text is not said again right after itself).
int gInputSerial = 0;
int gLastInput = -1;
// The title of a window said for the key (its parts are not said again).
QStringList gTitleParts;
// Focus announcements kept while a window closes; a close that never ended
// its deferral (its opener gone) keeps nothing back longer than this.
constexpr qint64 kMaxDeferMs = 3000;
int gFocusDeferred = 0;
qint64 gDeferredSince = 0;
bool gFocusKept = false;
// How many focus lines were kept so far (a hold tells its own from them).
int gKeptCount = 0;
// Holds for an outcome still open (each one a deferral).
int gOutcomeHolds = 0;
QString gKeptPanel, gKeptSpoken;

qint64 Now() {
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

QStringList TitleParts(const QString &Title) {
    QStringList parts{Title.trimmed()};
    for (const QString &p : Title.split(QStringLiteral(" - "), Qt::SkipEmptyParts))
        if (!p.trimmed().isEmpty() && !parts.contains(p.trimmed()))
            parts << p.trimmed();
    return parts;
}

bool InKeyOutput() { return gKeyAt >= 0 && Now() - gKeyAt <= kKeyOutputMs; }

void SpeakOn(IStatusSink &Sink, const QString &Text, bool Purge) {
    // Parts of the program that speak for the same moment (a window's
    // opening and its focus, a page and its control, a list and its first
    // row as the focus lands on it, a closing window's outcome and the focus
    // coming back) must not make the presenter hear a line twice: for one
    // key, a text is said once.
    if (gSealed)
        return;
    const QString t = Text.trimmed();
    const bool inKey = InKeyOutput();
    const bool again = !t.isEmpty() && (inKey ? gSaidForKey.contains(t) || gTitleParts.contains(t)
                                              : gSpokenCount > 0 && Text == gLastSpoken && gLastInput == gInputSerial);
    gLastSpoken = Text;
    gLastInput = gInputSerial;
    ++gSpokenCount;
    if (again)
        return;
    // A key's output is heard whole: only its first line cuts off what was
    // being said before the key (its outcome is not cut off by the focus
    // that follows it).
    const bool first = !inKey || gSaidForKey.isEmpty();
    if (inKey)
        gSaidForKey << t;
    Sink.Speak(Text, Purge && !gPurgeHeld && first);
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
    // Another listener: what the last one heard, for the key or last of
    // all, is no echo.
    gSink = Sink;
    gSealed = false;
    gLastInput = -1;
    gSaidForKey.clear();
    gTitleParts.clear();
    gFocusKept = false;
    gFocusDeferred = 0;
    gKeyAt = -1;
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
void SpeechInput() {
    // The presenter goes on: what the key does is said as it comes, and a
    // focus kept for an outcome is old now.
    for (; gOutcomeHolds > 0; --gOutcomeHolds)
        DeferFocusSpeech(false, false);
    ++gInputSerial;
    gKeyAt = Now();
    gSaidForKey.clear();
    gTitleParts.clear();
    StatusSink().Input();
}

void SayWindowTitle(const QString &Title) {
    const QString title = Title.trimmed();
    if (title.isEmpty())
        return;
    QStringList rest;
    const QStringList saidForKey = InKeyOutput() ? gSaidForKey : QStringList();
    bool held = false;
    for (const QString &s : saidForKey)
        held = held || s.contains(title);
    if (!held) {
        const QStringList parts = title.split(QStringLiteral(" - "), Qt::SkipEmptyParts);
        for (const QString &p : parts) {
            bool said = false;
            for (const QString &s : saidForKey)
                said = said || s.contains(p.trimmed());
            if (!said)
                rest << p.trimmed();
        }
        // A part said before the title: only the rest is new.
        if (!rest.isEmpty())
            StatusAdd(rest.size() == parts.size() ? title : rest.join(QStringLiteral(" - ")), true);
    }
    gTitleParts = TitleParts(title);
}

// Focus speech is deferred (a deferral past its bound has ended).
bool Deferred() {
    if (gFocusDeferred > 0 && Now() - gDeferredSince > kMaxDeferMs) {
        gFocusDeferred = 0;
        gFocusKept = false;
        gOutcomeHolds = 0;
    }
    return gFocusDeferred > 0;
}

void DeferFocusSpeech(bool Defer, bool SayKept) {
    if (Defer) {
        if (!Deferred())
            gDeferredSince = Now();
        ++gFocusDeferred;
        return;
    }
    if (!SayKept)
        gFocusKept = false;
    if (gFocusDeferred == 0 || --gFocusDeferred > 0 || !gFocusKept)
        return;
    gFocusKept = false;
    IStatusSink &sink = StatusSink();
    sink.SetPanelText(gKeptPanel);
    gStatusAcc = 0;
    gProgressShown = false;
    if (sink.SpeechToggleOn() && sink.SpeechExists())
        SpeakOn(sink, gKeptSpoken, true);
}

bool FocusSpeechDeferred() { return Deferred(); }

// A hold is made only by taking it: no ticket ends a deferral never begun.
static_assert(!std::is_default_constructible_v<TFocusHold>);

TFocusHold HoldFocusForOutcome() {
    DeferFocusSpeech(true);
    ++gOutcomeHolds;
    return TFocusHold(gInputSerial, gKeptCount);
}

bool EndFocusHold(const TFocusHold &Hold) {
    // A key since has ended the hold already.
    if (gInputSerial != Hold.FInput)
        return false;
    const bool again = gKeptCount != Hold.FKept;
    // Kept past the bound, the line was dropped unsaid: said anew as well.
    if (gOutcomeHolds > 0) {
        --gOutcomeHolds;
        DeferFocusSpeech(false, !again);
    }
    return again;
}

void StatusFocus(const QString &Text) {
    if (HandOver([=] { StatusFocus(Text); }))
        return;
    if (Deferred()) {
        gFocusKept = true;
        ++gKeptCount;
        gKeptPanel = gKeptSpoken = Text;
        return;
    }
    StatusNew(Text);
}
bool SpeechPurgeHeld() { return gPurgeHeld; }
QString LastStatusSpeech() { return gLastSpoken; }
int StatusSpeechCount() { return gSpokenCount; }

void SpeakFocusText(const QString &Text) {
    IStatusSink &sink = StatusSink();
    if (Deferred()) {
        gFocusKept = true;
        ++gKeptCount;
        gKeptPanel = sink.PanelText();
        gKeptSpoken = Text;
        return;
    }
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
