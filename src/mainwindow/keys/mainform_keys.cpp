// The window's keys and the files dropped onto it or pasted: each is a
// concern object of its own; the window keeps the entry points others call.
#include "mainwindow/shell/mainform.h"

#include "mainwindow/filetab/filedrop.h"
#include "keycontrol.h"
#include "mainwindow/tags/tagspanel.h"

void TMainForm::InstallShortCuts() {
    FKeys = new TKeyControl(this);
    FDrops = new TFileDrop(this);
}

bool TMainForm::FormShortCut(int Key, Qt::KeyboardModifiers Modifiers) { return FKeys->FormShortCut(Key, Modifiers); }

void TMainForm::FormKeyDown(QObject *, int &Key, Qt::KeyboardModifiers Shift) { FKeys->FormKeyDown(Key, Shift); }

bool TMainForm::WMDropFiles(const QStringList &Files, const QPoint &Pt) { return FDrops->WMDropFiles(Files, Pt); }

bool TMainForm::FileFromClipbrd(QObject *) { return FDrops->FileFromClipbrd(); }

bool TMainForm::TagsShortCut(int Key, Qt::KeyboardModifiers Modifiers) {
    return FTagsPanel && FTagsPanel->ShortCut(Key, Modifiers);
}
