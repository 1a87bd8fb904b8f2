#pragma once
// The rows of the file panels without widgets: order, the ".." row, the
// breadcrumb parts, the hint texts and the jingle-folder icon rule. The
// main window copies the rows into its list views.

#include "ftptypes.h"

#include <QList>
#include <QString>

enum class TPanelKind { FTP, Song, VT, Jingle, Drop, Opener, Promo, Cont, Other };

struct TListRow {
    QString Caption;
    int ImageIndex = 0;
    QString SizeText, TimeText; // the FTP panel only
    bool IsUp() const { return Caption == QLatin1String(".."); }
};
using TListRows = QList<TListRow>;

// Names compare by character code, with only A to Z folded to a to z.
int CompareRowNames(const QString &A, const QString &B);
// Inserts one entry's row among the folder rows (before the first greater
// name) or the file rows (after the last lesser-or-equal name).
void InsertRow(TListRows &Rows, const TListRow &Row, bool IsFolder);
// The ".." row belongs to a folder that is not empty, not "/" and not the
// server root (with or without its trailing "/").
bool NeedsUpRow(const QString &Dir, const QString &FTPRoot);
TListRow UpRow();
TListRow FolderRow(const QString &Name);
// A file row: image by file kind (songs show as jingles in the jingle-like
// panels); size and time only in the FTP panel.
TListRow FileRow(const QString &Name, TPanelKind Panel, qint64 Size, const QDateTime &ModTimeUtc);
// Rows without a leading ".." row.
int ItemCountNoUp(const TListRows &Rows);

struct TCrumb {
    QString Caption, Hint; // Hint: the folder path the label opens
    bool Separator = false;
};
QList<TCrumb> BreadcrumbParts(const QString &Dir);

struct TPanelHintKeys {
    QString Header, List, SearchList;
};
TPanelHintKeys PanelHintKeys(TPanelKind Panel);
bool IsCategoryPanel(TPanelKind Panel);

// The panel's hints after a listing of Dir; Selected is the caption of the
// one selected row (empty when not exactly one row is selected).
QString PanelHeaderHint(TPanelKind Panel, const QString &Dir);
QString PanelListHint(TPanelKind Panel, const TListRows &Rows, int SelectedCount, const QString &Selected,
                      bool SearchBarVisible);
// The list hint while its folder's listing is on its way.
QString PanelLoadingHint(TPanelKind Panel);
// The header hint of a panel whose folder does not exist.
QString PanelMissingHint(TPanelKind Panel);

struct TCategoryDirs {
    QString FTPRoot, VTDir, JingleDir, DropDir, PromoDir, ContDir;
};
// A song row whose folder is a jingle-like folder shows the jingle image;
// stream addresses show the relay image.
void CategoryIcon(const QString &ServerPath, int &ImgIdx, const TCategoryDirs &Dirs);
