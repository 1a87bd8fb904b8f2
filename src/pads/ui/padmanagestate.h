#pragma once
// What the pad management dialog does to the pad store, without a widget:
// the rows of its three lists and every action of its buttons, level lists,
// show field and group fields. Each action stores at once (the store writes
// its files); questions, name prompts and notices go through the dialog
// service. Names that the pad files or the dialogs' lists could not hold
// are refused where they are typed, and the presenter is told why.

#include "pads/padtypes.h"

#include <QList>
#include <QString>
#include <QStringList>

class IDialogService;
class TLaunchpadStore;

// Why AName cannot be stored, or empty when it can. Control characters and
// line breaks are refused everywhere (the files hold one name per line);
// page, set and group names also refuse "," (the page list and the delete
// question join names with it, so one name would read as two). AShow: the
// name of a show, which may hold a comma.
QString PadNameRefusal(const QString &AName, bool AShow = false);

struct TManageRow {
    QString Caption;
    QStringList Subs;
    bool operator==(const TManageRow &) const = default;
};

// What the group fields hold when Apply is pressed.
struct TGroupFields {
    QString Name;
    int RuleIndex = 0; // 0 stop, 1 lock
    QString FadeText;
    QString ColorText;
};

enum TGroupApply { gaNothing, gaDone, gaBadName, gaBadColor, gaExists };

class TManageState {
public:
    TManageState(TLaunchpadStore &AStore, IDialogService &ADialogs);

    TLaunchpadStore &Store() const { return FStore; }

    QList<TManageRow> PageRows() const;
    QList<TManageRow> SetRows() const;
    QList<TManageRow> GroupRows() const;
    // The items of a level list: "(keine Seite)", then every page's name.
    QStringList LevelItems() const;
    // The item a level list shows for level 1..5 of set ASet.
    int LevelIndex(int ASet, int ALevel) const;
    // The show edit's text of a set ("" without one).
    QString ShowOf(int ASet) const;
    // The rule list's items.
    static QStringList RuleItems();
    // The colour edit's text for a chosen colour ("#RRGGBB", upper case).
    static QString ColorText(int ARed, int AGreen, int ABlue);

    // Pages, by id; the result is the id to select afterwards (empty: no change).
    QString NewPage();
    QString RenamePage(const QString &AId);
    QString DuplicatePage(const QString &AId);
    bool DeletePage(const QString &AId);

    // Sets, by index; the result is the index to select afterwards (-1: no change).
    int NewSet();
    int RenameSet(int AIndex);
    int DuplicateSet(int AIndex);
    int DeleteSet(int AIndex);
    // Level list ALevel (1..5) of set ASet now shows item AItem.
    bool ChooseLevel(int ASet, int ALevel, int AItem);
    // Stores the show of a set (trimmed); a refused text is said and not
    // stored (false). An unchanged show writes nothing; a write error is
    // told once while it lasts (the show is stored key by key).
    bool StoreShow(int ASet, const QString &AText);

    // Groups, by name; the result is the name to select afterwards (empty: no change).
    QString NewGroup();
    bool DeleteGroup(const QString &AName);
    TGroupApply ApplyGroup(const QString &AOldName, const TGroupFields &AFields);
    bool GroupFields(const QString &AName, TGroupFields &AFields) const;

    // Says a text in an information box (used by the dialog too).
    void ShowNotice(const QString &AText) const;

private:
    bool AskName(const QString &APromptKey, QString &AValue) const;
    bool AskYesNo(const QString &AText) const;
    // Runs a store operation; a file error is logged and said, false then.
    template <typename F> bool Guard(const QString &ARoutine, F &&AOp, bool ATell = true) const;
    // A show typed key by key into a store that cannot be written is told
    // once, until a write succeeds again.
    bool FShowFailTold = false;

    TLaunchpadStore &FStore;
    IDialogService &FDialogs;
};
