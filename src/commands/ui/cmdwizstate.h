#pragma once
// The command wizard without widgets: which row is edited, the whole-line
// macros kept apart from the editors, raw mode, and the line it builds.

#include <QStringList>

// "<category text>: <row caption>" as the wizard's list shows a row.
QString CommandCaption(int Index);

struct TCmdWizState {
    int Cmd = -1;       // catalogue row, -1 for none
    QString Suffix;     // "?noeval", shift macros: appended to the built line
    bool Raw = false;   // the line is typed by hand

    enum TLoadKind { lkEmpty, lkParsed, lkRaw };
    struct TLoaded {
        TLoadKind Kind = lkEmpty;
        QStringList Values; // per parameter of Cmd
        QString RawText;    // lkRaw: the whole line as typed
    };
    // Reads Line: an empty line selects "Track"; a recognised line its row and
    // values; anything else opens in raw mode (Cmd unchanged, Suffix emptied),
    // as does a generator line that its row would not rebuild unchanged.
    TLoaded LoadLine(const QString &Line);
    // The line the wizard returns: in raw mode the trimmed raw text, else the
    // line of Cmd from Values followed by the suffix.
    QString BuildLine(const QStringList &Values, const QString &RawText) const;
    // Whether the generator's wizard is offered for the preview text.
    bool GenEnabled(const QString &PrevText) const;
};
