/*
 * Turns pad-window keys and play results into the texts the user sees. A text is sought first
 * through a replaceable hook, then in the built-in table, and an unknown key ends up as its own
 * text. LpFormat puts arguments into such a text and reports a bad format through the log hook.
 * ResultText and OpenedText build on it: they take captions from the store and the current play
 * state from the player, and an empty string from them means there is nothing to say. Both hooks
 * are plain globals without a lock, so they must not be replaced while another thread is asking
 * for a text or logging.
 */
#include "pads/padtexts.h"

#include "core/log.h"
#include "core/texts/delphiformat.h"
#include "core/texts/texts.h"
#include "pads/padplayer.h"
#include "pads/padstore.h"

#include <QHash>

namespace {

// Answers true when it has filled in the text for a key. While it is empty, LpText uses the
// built-in table alone and LpHint returns nothing.
TLpTextHook gTextHook;
TLpLogHook gLogHook;

// One row of the table below. Keys must stay plain ASCII because they are read as Latin-1, while
// the texts are read as UTF-8.
struct TDefaultText {
    const char *Key;
    const char *Text;
};

// The built-in table, in the order the keys were introduced. Keys starting
// with "st." belong to the settings dialog, "mg." to the management dialog,
// "s." to the play results and "mode." to the play modes; the others to the
// pad window.
const TDefaultText KDefaults[] = {
    {"title", "Launchpad-Pads"},
    {"set", "Satz"},
    {"show", "Sendung"},
    {"fs", "Vollbild"},
    {"ctl.tabs", "Reiter"},
    {"ctl.list", "Liste"},
    {"ctl.grid", "Raster der Pads"},
    {"fs.on", "Vollbild an"},
    {"fs.off", "Vollbild aus"},
    {"st.fsmon", "Monitor fuer Pads und Cue-Editor (Bediener):"},
    {"st.guestmon", "Monitor fuer die Sendeansicht (Gaeste):"},
    {"st.fsauto", "(Monitor des Fensters)"},
    {"edit", "Bearbeiten"},
    {"send", "Senden"},
    {"list", "Liste"},
    {"grid", "Raster"},
    {"live", "Live"},
    {"preview", "Vorhoeren"},
    {"file", "Datei"},
    {"color", "Farbe"},
    {"apply", "Uebernehmen"},
    {"delete", "Loeschen"},
    {"name", "Name"},
    {"volume", "Lautstaerke (%)"},
    {"group", "Gruppe"},
    {"playmode", "Abspielart"},
    {"free", "frei"},
    {"playing", "spielt"},
    {"previewplaying", "spielt im Vorhoeren"},
    {"paused", "Pause"},
    {"locked", "gesperrt"},
    {"missing", "Datei fehlt"},
    {"ready", "bereit"},
    {"nopage", "keine Seite"},
    {"level", "Ebene"},
    {"mode.einmal-vonvorn", "einmal, immer von vorn"},
    {"mode.einmal-fortsetzen", "einmal, Pause/Fortsetzen"},
    {"mode.schleife-vonvorn", "Schleife, immer von vorn"},
    {"mode.schleife-fortsetzen", "Schleife, Pause/Fortsetzen"},
    {"mode.halten-vonvorn", "Halten, immer von vorn"},
    {"pick", "Klangdatei fuer das Pad"},
    {"filter", "Audiodateien|*.mp3;*.wav;*.ogg;*.flac;*.m4a;*.aac;*.wma|Alle Dateien|*.*"},
    {"colorbad", "Farbe bitte als #RRGGBB eingeben"},
    {"saved", "Pad gespeichert"},
    {"deleted", "Pad geloescht"},
    {"editon", "Bearbeiten an, Pads loesen nichts aus"},
    {"editoff", "Senden, Bearbeiten aus"},
    {"settings", "Einstellungen"},
    {"st.title", "Launchpad-Einstellungen"},
    {"st.general", "Allgemein"},
    {"st.device", "Geraet"},
    {"st.tap", "Tippzeit (ms)"},
    {"st.threshold", "Anschlag-Schwelle (1-127)"},
    {"st.fade", "Ausblenden bei Taste 7 (ms)"},
    {"st.start", "Beim Start"},
    {"st.layout", "Beim Verbinden das Layout User am Launchpad waehlen"},
    {"st.startlive", "Live senden"},
    {"st.startpreview", "Vorhoeren"},
    {"st.server", "Serverprofil: %s"},
    {"st.variant", "Wiedergabe der Pads"},
    {"st.var.own", "Eigenwiedergabe (Kalvora spielt die Pads selbst)"},
    {"st.var.local", "Lokal (Cartwall der lokalen Instanz)"},
    {"st.var.remote", "Remote (Cartwall der Haupt-Instanz)"},
    {"st.varfixed", "Bei RadioBOSS immer Eigenwiedergabe"},
    {"st.outlive", "Ausgang Live:"},
    {"st.outprev", "Ausgang Vorhoeren:"},
    {"st.vol", "Lautstaerke Vorhoeren (%)"},
    {"st.default", "(Standardgeraet)"},
    {"st.none", "(kein Vorhoeren)"},
    {"st.ok", "OK"},
    {"st.cancel", "Abbrechen"},
    {"moved", "Pad verschoben"},
    {"movetake", "Pad %s genommen: Zielfeld waehlen, Strg+V legt es dort ab, Escape laesst es liegen"},
    {"movecancel", "Verschieben abgebrochen, nichts geaendert"},
    {"movenone", "Kein Pad zum Verschieben: Strg+X nimmt das Pad unter dem Cursor"},
    {"moveedit", "Pads verschieben geht nur im Bearbeitungsmodus"},
    {"closed", "Pad-Fenster geschlossen"},
    {"mg.title", "Seiten, Saetze und Gruppen"},
    {"mg.tab.pages", "Seiten"},
    {"mg.tab.sets", "Saetze (Sendungen)"},
    {"mg.tab.groups", "Gruppen"},
    {"mg.col.name", "Name"},
    {"mg.col.pads", "Pads"},
    {"mg.col.sets", "In Saetzen"},
    {"mg.col.show", "Sendung"},
    {"mg.col.rule", "Regel"},
    {"mg.col.fade", "Ausblenden (ms)"},
    {"mg.col.color", "Farbe"},
    {"mg.new", "Neu ..."},
    {"mg.newpage", "Neue Seite %s, %d von %d"},
    {"mg.rename", "Umbenennen ..."},
    {"mg.dup", "Duplizieren ..."},
    {"mg.delete", "Loeschen"},
    {"mg.apply", "Uebernehmen"},
    {"mg.close", "Schliessen"},
    {"mg.color", "Farbe ..."},
    {"mg.prompt.page", "Name der Seite"},
    {"mg.prompt.set", "Name des Satzes (zum Beispiel der Sendung)"},
    {"mg.prompt.group", "Name der Gruppe"},
    {"mg.levels", "Seiten des Satzes (Ebenen-Tasten 1 bis 5)"},
    {"mg.level", "Ebene %d"},
    {"mg.nopage", "(keine Seite)"},
    {"mg.show", "Zugeordnete Sendung (frei, optional)"},
    {"mg.group.name", "Name"},
    {"mg.group.rule", "Regel"},
    {"mg.group.fade", "Ausblenden (ms)"},
    {"mg.group.color", "Farbe (#RRGGBB)"},
    {"mg.rule.stop", "stoppen: ein neues Pad beendet die anderen der Gruppe"},
    {"mg.rule.lock", "sperren: solange eines spielt, sind die anderen gesperrt"},
    {"mg.rule.stop.short", "stoppen"},
    {"mg.rule.lock.short", "sperren"},
    {"mg.confirm.page", "Seite \"%s\" loeschen? Sie steht in diesen Saetzen: %s. Dort bleibt die Ebene leer."},
    {"mg.confirm.page0", "Seite \"%s\" loeschen?"},
    {"mg.confirm.set", "Satz \"%s\" loeschen? Die Seiten bleiben erhalten."},
    {"mg.confirm.group", "Gruppe \"%s\" loeschen? %d Pads verlieren die Gruppe."},
    {"mg.exists", "Diesen Namen gibt es schon."},
    {"mg.badchar", "Der Name darf keine Zeilenumbrueche oder Steuerzeichen enthalten: die Pad-Dateien halten einen Namen je Zeile."},
    {"mg.badcomma", "Der Name darf kein Komma enthalten: Listen von Namen werden mit Kommas getrennt, ein Name saehe aus wie zwei."},
    {"mg.storefail", "Die Aenderung konnte nicht gespeichert werden: %s"},
    {"manage", "Verwalten..."},
    {"movedpage", "Pad auf Seite %s verschoben"},
    {"swappedpage", "Pads mit Seite %s getauscht"},
    {"swapped", "Pads getauscht"},
    {"occfirst", "Belegte Pads zuerst"},
    {"freepad", "frei"},
    {"exclusive", "Vorhoeren exklusiv"},
    {"follow", "Reiter folgt dem Satz"},
    {"fromsrc", "Aus dem Quellreiter"},
    {"nosrc", "Im Quellreiter ist keine Datei ausgewaehlt oder sie konnte nicht geladen werden"},
    {"copyfail", "Datei konnte nicht uebernommen werden"},
    {"colorlabel", "Farbe (#RRGGBB):"},
    {"col.pad", "Pad"},
    {"col.state", "Zustand"},
    {"gridhint", "Raster der Pads, Pfeiltasten, Eingabe startet live, Strg+Eingabe startet im Vorhoeren"},
    {"gridhint.preview", "Raster der Pads, Pfeiltasten, Ausgang Vorhoeren: Eingabe startet im Vorhoeren"},
    {"out.live", "Ausgang Live"},
    {"out.preview", "Ausgang Vorhoeren"},
    {"gridhint.edit", "Raster der Pads, Pfeiltasten, Eingabe waehlt das Pad zum Bearbeiten"},
    {"s.started", "%s gestartet"},
    {"s.startedpreview", "%s im Vorhoeren gestartet"},
    {"s.stopped", "%s beendet"},
    {"s.paused", "%s angehalten"},
    {"s.resumed", "%s laeuft weiter"},
    {"s.locked", "%s gesperrt: in der Gruppe %s laeuft %s"},
    {"s.missing", "%s: Datei fehlt oder nicht lesbar"},
    {"s.opening", "%s wird noch geoeffnet, startet sobald bereit"},
    {"s.openfail", "%s nicht gestartet: %s"},
    {"s.why.missing", "die Datei fehlt"},
    {"s.why.unreadable", "die Datei ist nicht lesbar"},
    {"s.why.nosound", "die Datei enthaelt keinen lesbaren Ton"},
    {"s.nopreview", "Kein Vorhoer-Ausgang eingestellt, Pad nicht gestartet"},
    {"s.nolive", "Der Live-Ausgang ist nicht verfuegbar oder nicht eingestellt, Pad nicht gestartet"},
    {"s.groupstopped", "Gruppe %s: %s beendet"},
};

// Builds the lookup table on the first call and keeps it for later ones, so the returned reference
// stays valid while the program runs. If a key stood twice in KDefaults, the later row would win
// here, while LpDefaultKeys would list the key twice.
const QHash<QString, QString> &DefaultTable()
{
    static const QHash<QString, QString> Table = [] {
        QHash<QString, QString> T;
        for (const TDefaultText &D : KDefaults)
            T.insert(QLatin1String(D.Key), QString::fromUtf8(D.Text));
        return T;
    }();
    return Table;
}

} // namespace

// Walks the array and not the hash, because a QHash has no dependable order and the keys are to
// come out as they stand in the table.
QStringList LpDefaultKeys()
{
    QStringList Keys;
    for (const TDefaultText &D : KDefaults)
        Keys << QLatin1String(D.Key);
    return Keys;
}

// Replaces the previous hook; the two are not chained. An empty hook brings the built-in texts
// back.
void SetLpTextHook(TLpTextHook AHook)
{
    gTextHook = std::move(AHook);
}

void SetLpLogHook(TLpLogHook AHook)
{
    gLogHook = std::move(AHook);
}

// Without a log hook the message is dropped silently, so callers need not check whether one is
// set.
void LpLog(const QString &ARoutine, const QString &AText)
{
    if (gLogHook)
        gLogHook(ARoutine, AText);
}

// Has the form of a text hook: "st.ok" is looked up as "Lp-st.ok". For an unknown key it returns
// false and leaves AText alone, which is what sends LpText on to the built-in table.
bool PadTextLookup(const QString &AKey, QString &AText)
{
    const QString Key = QStringLiteral("Lp-") + AKey;
    if (!HasText(Key))
        return false;
    AText = TextOrEmpty(Key);
    return true;
}

// Has the form of a log hook. All messages go out under the one fixed name, so ARoutine is what
// tells their origins apart.
void PadLogWriter(const QString &ARoutine, const QString &AText)
{
    WriteLog(false, QStringLiteral("PadFrm"), ARoutine, AText);
}

// The key doubles as the fallback value: a key missing from the table shows up on screen as itself
// instead of as an empty label.
QString LpDefaultText(const QString &AKey)
{
    return DefaultTable().value(AKey, AKey);
}

// A true answer from the hook is final, even if the text it gave is empty. After a false answer,
// anything the hook wrote to Text is discarded.
QString LpText(const QString &AKey)
{
    QString Text;
    if (gTextHook && gTextHook(AKey, Text))
        return Text;
    return LpDefaultText(AKey);
}

// Same question to the hook as in LpText, but without the built-in fallback. Empty therefore means
// that the hook supplied nothing, even for a key that has a built-in text.
QString LpHint(const QString &AKey)
{
    QString Text;
    if (gTextHook && gTextHook(AKey, Text))
        return Text;
    return QString();
}

// Tries the current text first, then the built-in one, and finally returns the current text with
// its placeholders unfilled. If a replaced "s.started" cannot be formatted with the name Intro,
// the error is logged and the built-in "%s gestartet" gives "Intro gestartet".
QString LpFormat(const QString &AKey, const QVariantList &AArgs)
{
    const QString Fmt = LpText(AKey);
    TFormatResult R = DelphiFormat(Fmt, AArgs);
    if (R.Ok)
        return R.Text;
    const QString Builtin = LpDefaultText(AKey);
    // Must come before the second attempt, which overwrites R and with it the error of the first.
    LpLog(QStringLiteral("LpFormat"), AKey + QStringLiteral(": ") + R.Error);
    // When the failing text is already the built-in one, a second attempt with the same arguments
    // would only fail again.
    if (Fmt != Builtin) {
        R = DelphiFormat(Builtin, AArgs);
        if (R.Ok)
            return R.Text;
    }
    return Fmt;
}

// Finds the caption for a key of the form page:row:column, such as "morgen:2:5" for row 2, column
// 5 of page "morgen". A key with another number of parts, or one whose page or pad is not found,
// is returned unchanged, so the sentence around it still names something.
QString PadNameOfKey(const TLaunchpadStore &AStore, const QString &AKey)
{
    const QStringList Parts = AKey.split(QLatin1Char(':'));
    if (Parts.size() != 3)
        return AKey;
    bool RowOk = false, ColOk = false;
    const int Row = Parts[1].toInt(&RowOk);
    const int Col = Parts[2].toInt(&ColOk);
    const TPadPage *Page = AStore.FindPage(Parts[0]);
    TPadDef Def;
    // The order matters: toInt gives 0 on failure, so the flags are tested before the numbers are
    // used, and Page is tested before it is dereferenced.
    if (!RowOk || !ColOk || !Page || !Page->Find(Row, Col, Def))
        return AKey;
    return Def.Name;
}

// LastGroupStopped and LastBlockedBy are not asked about a particular pad; they give what the
// player holds at this moment. Call this for the result just received, before a further start can
// change them.
QString ResultText(const TLaunchpadStore &AStore, const TPadPlayer &APlayer, const TPadPage *APage, int ARow,
                   int ACol, TPadResult AResult)
{
    TPadDef Def;
    if (!APage || !APage->Find(ARow, ACol, Def))
        return QString();
    const QString Name = Def.Name, Group = Def.Group;
    switch (AResult) {
    case prStarted: {
        const QString Key = AStore.PadSpec(APage, Def).Key;
        // AResult does not say which output was used, so the wording for live or preview follows
        // what the player reports for this key now.
        QString Text = LpFormat(APlayer.RunsOnPreview(Key) ? QStringLiteral("s.startedpreview")
                                                           : QStringLiteral("s.started"),
                                {Name});
        // Pads ended by the group rule are added as a second sentence: "Intro gestartet. Gruppe
        // Musik: Bett, Trenner beendet". The group named is that of the started pad.
        const QStringList Stopped = APlayer.LastGroupStopped();
        if (!Stopped.isEmpty()) {
            QStringList Names;
            for (const QString &K : Stopped)
                Names << PadNameOfKey(AStore, K);
            Text += QStringLiteral(". ") +
                    LpFormat(QStringLiteral("s.groupstopped"), {Group, Names.join(QStringLiteral(", "))});
        }
        return Text;
    }
    case prStopped:
        return LpFormat(QStringLiteral("s.stopped"), {Name});
    case prPaused:
        return LpFormat(QStringLiteral("s.paused"), {Name});
    case prResumed:
        return LpFormat(QStringLiteral("s.resumed"), {Name});
    case prMissing:
        return LpFormat(QStringLiteral("s.missing"), {Name});
    case prLocked:
        // The arguments follow the order of the placeholders: pad, group, blocking pad, as in
        // "Intro gesperrt: in der Gruppe Musik laeuft Bett".
        return LpFormat(QStringLiteral("s.locked"), {Name, Group, PadNameOfKey(AStore, APlayer.LastBlockedBy())});
    case prNoPreviewDevice:
        return LpText(QStringLiteral("s.nopreview"));
    case prNoLiveDevice:
        return LpText(QStringLiteral("s.nolive"));
    case prStillOpening:
        return LpFormat(QStringLiteral("s.opening"), {Name});
    // Reached when no exact reason is known; OpenedText deals with a known one before it comes
    // here. The text for a missing file fits because it also covers an unreadable one.
    case prOpenFailed:
        return LpFormat(QStringLiteral("s.missing"), {Name});
    case prOpening: // said when it starts, or when the wait grows long
    case prNothing:
        break;
    }
    // The switch has no default, so a result added without a case of its own also ends here and
    // stays silent.
    return QString();
}

// Words an answer that arrives after the file was opened, when the pad may have changed in the
// meantime. Unlike PadNameOfKey, it returns an empty string for a key it cannot resolve, since a
// message about a pad that is gone would mislead.
QString OpenedText(const TLaunchpadStore &AStore, const TPadPlayer &APlayer, const TPadOpened &AAnswer)
{
    const QStringList Parts = AAnswer.Key.split(QLatin1Char(':'));
    if (Parts.size() != 3)
        return QString();
    const TPadPage *Page = AStore.FindPage(Parts[0]);
    const int Row = Parts[1].toInt(), Col = Parts[2].toInt();
    TPadDef Def;
    // The file is compared in the form PadSpec gives it, not with Def.FileName. If the pad now
    // holds another file, the answer belongs to the earlier one and is dropped. PadSpec comes last
    // because it needs the Def that Find fills.
    if (!Page || !Page->Find(Row, Col, Def) || AStore.PadSpec(Page, Def).FileName != AAnswer.File)
        return QString();
    // With a known reason the text is more exact: Missing gives "Intro nicht gestartet: die Datei
    // fehlt". A reason other than Missing or Unreadable is worded as a file without readable
    // sound, so a new TOpenFailure value needs its own branch here.
    if (AAnswer.Result == prOpenFailed && AAnswer.Why != TOpenFailure::None)
        return LpFormat(QStringLiteral("s.openfail"),
                        {Def.Name, LpText(AAnswer.Why == TOpenFailure::Missing      ? QStringLiteral("s.why.missing")
                                          : AAnswer.Why == TOpenFailure::Unreadable ? QStringLiteral("s.why.unreadable")
                                                                                    : QStringLiteral("s.why.nosound"))});
    return ResultText(AStore, APlayer, Page, Row, Col, AAnswer.Result);
}
