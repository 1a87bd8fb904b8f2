/*
 * Holds the program's current text table and turns keys into finished texts. A load builds a new
 * table from the language's main file, lays the extra layers over it and swaps it in whole;
 * readers take a shared pointer and go on with the table they got, even if another is set
 * meanwhile. Lookups fall back step by step, from the text to a "not found" text or the key, so
 * that something can still be shown. One mutex guards the shared state; it is not recursive, so
 * files, callbacks and formatting are handled outside it.
 */
#include "texts.h"

#include "core/log.h"
#include "delphiformat.h"
#include "platform/appdirs.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cmath>
#include <mutex>
#include <optional>
#include <unistd.h>

namespace {
const QString kUnit = QStringLiteral("VoiceGuideFunctions");

// The one set of values shared by all threads. A function that holds Lock must not call another
// that takes it, such as SetTextTable or TextLocale, or it waits for itself.
struct TState {
    std::mutex Lock; // guards every value below
    // Replaced as a whole, never edited in place, since readers may still hold it.
    TTextTablePtr Table;
    QString LangId = QStringLiteral("de");
    QString LoadedKind;
    // -1 until a first complete load, then 0 or 1; so TransLayersChanged reports a change as long
    // as nothing was loaded completely.
    int LoadedLaunchpad = -1;
    qint64 MainThreadId = 0;
    std::function<QString()> KindLayer;
    std::function<bool()> LaunchpadOn;
    // Set only by SetTextLocale; otherwise the language's own.
    std::optional<QLocale> Locale;
    QLocale LangLocale = QLocale(QStringLiteral("de")); // of LangId
};

TState &State() {
    static TState s;
    return s;
}

qint64 ThreadId() { return qint64(::gettid()); }

// Must run before the text is formatted: DelphiFormat would take "%c" for a placeholder of unknown
// type and refuse the whole text.
QString ReplaceCrLf(QString S) {
    static const QRegularExpression re(QStringLiteral("%crlf"), QRegularExpression::CaseInsensitiveOption);
    if (S.contains(QLatin1String("%crlf"), Qt::CaseInsensitive))
        S.replace(re, QStringLiteral("\r\n"));
    return S;
}

QLocale TextLocale() {
    std::lock_guard<std::mutex> l(State().Lock);
    return State().Locale ? *State().Locale : State().LangLocale;
}

// The key itself serves as the format, so a literal text with placeholders can be passed as a key.
// If the arguments do not fit, it comes back unchanged.
QString FormatOrKey(const QString &Key, const TFmtArgs &Args) {
    const TFormatResult r = DelphiFormat(Key, Args, TextLocale());
    return r.Ok ? r.Text : Key;
}

bool ReadUtf8(const QString &Path, QString &Text, QString &Error) {
    QFile f(Path);
    if (!f.open(QIODevice::ReadOnly)) {
        Error = QStringLiteral("Cannot open file \"%1\": %2").arg(Path, f.errorString());
        return false;
    }
    const QByteArray data = f.readAll();
    // readAll has no failure result of its own, so the file's error state is asked before the data
    // is used. Text is left alone on failure.
    if (f.error() != QFileDevice::NoError) {
        Error = QStringLiteral("Cannot read file \"%1\": %2").arg(Path, f.errorString());
        return false;
    }
    Text = QString::fromUtf8(data);
    return true;
}

// The first existing layer file for the codes in order; empty when none.
QString LayerFile(const QString &LangId, const QString &Layer) {
    // For "fr" and the layer "launchpad" this tries fr.launchpad.txt, en.launchpad.txt and
    // de.launchpad.txt. One file is taken; the layers of several languages are not mixed.
    for (const QString &code : {LangId, QStringLiteral("en"), QStringLiteral("de")}) {
        const QString path = LanguageDir() + QLatin1Char('/') + code + QLatin1Char('.') + Layer + QStringLiteral(".txt");
        if (QFileInfo::exists(path))
            return path;
    }
    return QString();
}

void CurrentLayers(QString &Kind, bool &Launchpad) {
    std::function<QString()> kind;
    std::function<bool()> pad;
    {
        // The callbacks are copied under the lock and called after it is released: one that asked
        // for a text itself would otherwise block on the same mutex.
        std::lock_guard<std::mutex> l(State().Lock);
        kind = State().KindLayer;
        pad = State().LaunchpadOn;
    }
    Kind = kind ? kind() : QStringLiteral("radioboss");
    Launchpad = pad ? pad() : false;
}
} // namespace

// Negative counts are treated as none: -3 and 0 give "-0", 1 gives "-1", 5 gives "-2".
QString CountSuffix(int N) {
    return N == 1 ? QStringLiteral("-1") : N <= 0 ? QStringLiteral("-0") : QStringLiteral("-2");
}

TTextTablePtr TextTable() {
    std::lock_guard<std::mutex> l(State().Lock);
    return State().Table;
}

// The old table is moved out under the lock and let go after it, so nobody waits for the lock
// while a large table is freed.
void SetTextTable(TTextTablePtr Table) {
    TTextTablePtr old;
    {
        std::lock_guard<std::mutex> l(State().Lock);
        old = std::move(State().Table);
        State().Table = std::move(Table);
    }
    // The old table goes when its last reader lets go of it (here, or later
    // in a reader's thread).
}

// Without a table the key is formatted. A key not found is logged and answered with the table's
// text "0", or the built-in one if that is missing too. A text whose placeholders do not fit the
// arguments is logged, and the key is formatted instead.
QString TransLang(const QString &Key, const TFmtArgs &Args) {
    const TTextTablePtr table = TextTable();
    if (!table)
        return FormatOrKey(Key, Args);
    QString text;
    if (!table->Find(Key, text)) {
        qint64 mainId;
        {
            std::lock_guard<std::mutex> l(State().Lock);
            mainId = State().MainThreadId;
        }
        WriteLog(true, kUnit, QStringLiteral("TransLang"), QStringLiteral("Key not found: ") + Key,
                 QStringLiteral("Thread %1, main %2, texts %3").arg(ThreadId()).arg(mainId).arg(table->Count()));
        if (!table->Find(QStringLiteral("0"), text))
            text = TTextTable::NotFoundText();
    }
    const TFormatResult r = DelphiFormat(ReplaceCrLf(text), Args, TextLocale());
    if (r.Ok)
        return r.Text;
    WriteLog(false, kUnit, QStringLiteral("TransLang"), r.Error, QStringLiteral("Key: ") + Key);
    return FormatOrKey(Key, Args);
}

QString Tr(const QString &Key) { return TransLang(Key); }

// N only chooses the key; a text that shows the number needs it in Args as well. TrCount(3,
// "Files") looks up "Files-2".
QString TrCount(int N, const QString &Key, const TFmtArgs &Args) { return TransLang(Key + CountSuffix(N), Args); }

// Adds one suffix per count in the order of the list: 1 and 0 on "K" give "K-1-0".
QString TrCounts(const QList<int> &Ns, const QString &Key, const TFmtArgs &Args) {
    QString k = Key;
    for (int n : Ns)
        k += CountSuffix(n);
    return TransLang(k, Args);
}

QString TrBool(bool Flag, const QString &Key, const TFmtArgs &Args) {
    return TransLang(Key + (Flag ? QStringLiteral("-1") : QStringLiteral("-0")), Args);
}

// A false flag and a count of zero share the "-0" text; with the flag set, 1 gives "-1" and more
// gives "-2".
QString TrBoolCount(bool Flag, int N, const QString &Key, const TFmtArgs &Args) {
    return Flag ? TrCount(N, Key, Args) : TransLang(Key + QStringLiteral("-0"), Args);
}

bool HasText(const QString &Key) {
    const TTextTablePtr table = TextTable();
    return table && table->Contains(Key);
}

// Placeholders stay as they stand in the file, since nothing is formatted here, and a missing key
// is not logged.
QString TextOrEmpty(const QString &Key) {
    const TTextTablePtr table = TextTable();
    QString text;
    if (!table || !table->Find(Key, text))
        return QString();
    return ReplaceCrLf(text);
}

// Asks first, because Tr would log a missing key and return the "not found" text.
QString TrOrDefault(const QString &Key, const QString &Default) { return HasText(Key) ? Tr(Key) : Default; }

QString LanguageDir() { return AppDirs::ProgramDirSlash() + QStringLiteral("Language"); }

// False means that no layer file exists for any of the codes. A file that cannot be read is logged
// and leaves Table as it was, but still gives true.
bool LoadTransLayer(TTextTable &Table, const QString &LangId, const QString &Layer) {
    const QString path = LayerFile(LangId, Layer);
    if (path.isEmpty())
        return false;
    QString text, error;
    if (!ReadUtf8(path, text, error)) {
        WriteLog(false, kUnit, QStringLiteral("LoadTransLayer"), error, path);
        return true;
    }
    Table.ApplyLayerText(text);
    return true;
}

void LoadTransLayer(const QString &Layer) {
    QString langId;
    {
        std::lock_guard<std::mutex> l(State().Lock);
        langId = State().LangId;
    }
    const TTextTablePtr cur = TextTable();
    // Works on a copy, as other threads may be reading the current table; they see the layer once
    // the copy is swapped in. LoadedKind and LoadedLaunchpad are not touched by this.
    TTextTable copy = cur ? *cur : TTextTable::WithFallback();
    LoadTransLayer(copy, langId, Layer);
    SetTextTable(std::make_shared<const TTextTable>(std::move(copy)));
}

// Only stores the callbacks; the table stays as it is until the next load asks them.
void SetTransLayerSource(std::function<QString()> KindLayer, std::function<bool()> LaunchpadOn) {
    std::lock_guard<std::mutex> l(State().Lock);
    State().KindLayer = std::move(KindLayer);
    State().LaunchpadOn = std::move(LaunchpadOn);
}

// To be called on the main thread, whose id it keeps for the log. A table is set in every case;
// false means that the main file is missing, unreadable or without the text "0", and then no
// layers are applied. The language and its locale are switched even so.
bool LoadTransTable(const QString &LangId) {
    {
        std::lock_guard<std::mutex> l(State().Lock);
        State().LangId = LangId;
        State().LangLocale = QLocale(LangId);
        State().MainThreadId = ThreadId();
    }
    TTextTable table = TTextTable::WithFallback();
    bool complete = false;
    const QString mainFile = LanguageDir() + QLatin1Char('/') + LangId + QStringLiteral(".txt");
    if (QFileInfo::exists(mainFile)) {
        QString text, error;
        if (ReadUtf8(mainFile, text, error)) {
            table = TTextTable::FromMainText(text);
            // The text "0" is the mark of a complete file. Without it the texts that were read are
            // kept and the built-in one fills the gap.
            complete = table.Contains(QStringLiteral("0"));
            if (!complete)
                table.Set(QStringLiteral("0"), TTextTable::NotFoundText());
        } else {
            WriteLog(false, kUnit, QStringLiteral("LoadTrans"), error, QStringLiteral("LangId: ") + LangId);
        }
    }
    if (complete) {
        QString kind;
        bool launchpad;
        CurrentLayers(kind, launchpad);
        if (!kind.isEmpty())
            LoadTransLayer(table, LangId, kind);
        if (launchpad)
            LoadTransLayer(table, LangId, QStringLiteral("launchpad"));
        // The lock ends with this block; SetTextTable below takes it again.
        std::lock_guard<std::mutex> l(State().Lock);
        State().LoadedKind = kind;
        State().LoadedLaunchpad = launchpad ? 1 : 0;
    }
    SetTextTable(std::make_shared<const TTextTable>(std::move(table)));
    return complete;
}

QString TransLoadedKind() {
    std::lock_guard<std::mutex> l(State().Lock);
    return State().LoadedKind;
}

int TransLoadedLaunchpad() {
    std::lock_guard<std::mutex> l(State().Lock);
    return State().LoadedLaunchpad;
}

bool TransLayersChanged() {
    QString kind;
    bool launchpad;
    // Called before the lock is taken, since it locks by itself.
    CurrentLayers(kind, launchpad);
    std::lock_guard<std::mutex> l(State().Lock);
    return kind != State().LoadedKind || State().LoadedLaunchpad != (launchpad ? 1 : 0);
}

// Stays in force across later loads of another language. It decides the number forms in formatted
// texts, while SpokenNumber keeps to the language's own locale.
void SetTextLocale(const QLocale &Locale) {
    std::lock_guard<std::mutex> l(State().Lock);
    State().Locale = Locale;
}

QLocale LanguageLocale() {
    std::lock_guard<std::mutex> l(State().Lock);
    return State().LangLocale;
}

QString NumberText(double Value, int Decimals, const QLocale &Locale) {
    Decimals = qBound(0, Decimals, 9);
    if (!std::isfinite(Value))
        return QString::number(Value);
    // Rounds halves away from zero before the locale formats the value: 2.5 without decimals gives
    // 3, -2.5 gives -3. -0.04 with one decimal rounds to a negative zero, which the check below
    // turns positive.
    const double scale = std::pow(10.0, Decimals);
    double r = std::round(Value * scale) / scale;
    if (r == 0)
        r = 0; // no "-0,0"
    QLocale l = Locale;
    // Set on a copy, so the caller's locale keeps its grouping: 12345 stays "12345", without a
    // separator.
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    return l.toString(r, 'f', Decimals);
}

QString SpokenNumber(double Value, int Decimals) { return NumberText(Value, Decimals, LanguageLocale()); }

void ResetTextsForTests() {
    // Comes before the lock, which it takes itself.
    SetTextTable(nullptr);
    std::lock_guard<std::mutex> l(State().Lock);
    State().LangId = QStringLiteral("de");
    State().LangLocale = QLocale(State().LangId);
    State().LoadedKind.clear();
    State().LoadedLaunchpad = -1;
    State().KindLayer = nullptr;
    State().LaunchpadOn = nullptr;
    State().Locale.reset();
}
