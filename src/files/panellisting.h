#pragma once
// One listing of a file panel's folder on an open session: the rows in
// their order, the folder the server resolved and the panel's header hint.
// The main session lists through TFileServer::FTPLoadDir; the window's
// background listings call ListPanelDir on a session of their own.

#include "ifilesession.h"
#include "listrows.h"

// The outcome of a listing; the window copies it into the panel.
struct TLoadDirResult {
    bool Ok = false;
    bool Missing = false;     // the folder does not exist: panel folder empty, hint "not found"
    bool SetDir = false;      // the panel's folder value becomes Dir
    QString Dir;              // the folder as the server resolved it
    TListRows Rows;
    QString HeaderHint;
    // The server folder the listing resolved Dir to and found (empty: none);
    // unlike Dir it never stands in for a folder that was not reached.
    QString Resolved;
    // Some names of the listing could not be read (a line in a form of the
    // server's own, a name that is not UTF-8): a name missing from Rows may
    // still be there.
    bool Partial = false;
    // Those lines: the names they could be.
    TListingGaps Gaps;
    // The FTP panel could not go into the folder asked for (the server
    // refused or did not answer): that folder as asked, and the server's
    // own words (empty: none; also given when a category panel's listing
    // failed). Unless Missing, the panel keeps its folder.
    QString Unopened;
    QString Reason;
};

// Lists Dir (empty: the panel's folder or the start folder; ".."; absolute;
// or relative) for Panel whose folder is PanelDir. S must be connected (local
// mode reads the mapped folder itself). FTP: the FTP panel follows the
// session's working directory (a relative Dir is taken from there); the
// category panels list without moving it. Failures are logged.
TLoadDirResult ListPanelDir(IFileSession &S, const TFileServerSettings &Settings, const QString &Dir,
                            TPanelKind Panel, const QString &PanelDir);
// Sets the header hint (and the empty folder of a missing one).
TLoadDirResult FinishPanelListing(TLoadDirResult R, TPanelKind Panel);
