// The handler names of the main window's layout whose concern is not built
// yet. Each concern, when it lands, registers its handlers (SetHandler) and
// takes its names off this list in the same change; the wiring test fails on
// a bound name that is neither registered nor listed here, and on a listed
// name that is registered. When every concern is built the list is empty and
// goes away. Running a listed name logs an ERROR once (THandlerTable::Run).
#include "handlertable.h"

const QStringList &NotYetBuiltHandlers() {
    static const QStringList names = {
        // Settings dialog (action, F10 item)
        QStringLiteral("Settings1Execute"),
        // Header: speech switch and "Intern" box
        QStringLiteral("PnlTopSpeakClick"),
        QStringLiteral("ChkBossLocalClick"),
        // File-server tab: the file operations
        QStringLiteral("FTPMkDir1Execute"),
        QStringLiteral("FTPRenDir1Execute"),
        QStringLiteral("FTPDel1Execute"),
        QStringLiteral("FTPUpload1Execute"),
        QStringLiteral("FTPDnLoad1Execute"),
        QStringLiteral("FTPEdit1Execute"),
        // Source lists: their actions and pop-up menu
        QStringLiteral("TrkPlay1Execute"),
        QStringLiteral("TrkAddExecute"),
        QStringLiteral("TrkDel1Execute"),
        QStringLiteral("TrkEdit1Execute"),
        QStringLiteral("TrkFTPNav1Execute"),
        QStringLiteral("TrkSend1Execute"),
        QStringLiteral("PopTracksPopup"),
        // Playlist lists: pre-listening, adding, dragging, their pop-ups and hints
        QStringLiteral("PLPlay1Execute"),
        QStringLiteral("PopPlayPopup"),
        QStringLiteral("PopOnAirPopup"),
        QStringLiteral("PlayListDblClick"),
        QStringLiteral("PlayListDragDrop"),
        QStringLiteral("PlayListDragOver"),
        QStringLiteral("PlayListSelectItem"),
        QStringLiteral("OnAirListDblClick"),
        QStringLiteral("OnAirListDragDrop"),
        QStringLiteral("OnAirListDragOver"),
        QStringLiteral("OnAirListSelectItem"),
        // Song search
        QStringLiteral("EdSongSearchKeyPress"),
        QStringLiteral("RBSongSearchModeClick"),
        // Admin tools
        QStringLiteral("AdmFuncFillTags1Execute"),
        QStringLiteral("AdmFuncGranTags1Execute"),
        QStringLiteral("AdmFuncOrphan1Execute"),
        QStringLiteral("AdmFuncOrphDel1Execute"),
        QStringLiteral("AdmFuncOrphBack1Execute"),
    };
    return names;
}
