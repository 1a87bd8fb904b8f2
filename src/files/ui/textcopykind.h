#pragma once
// The text editor's kind of kept copy: the text of a file on the server,
// recognised by its form (an editable file's name, UTF-8 with its mark) and
// said with the file's name; it opens into the text editor for the file it
// was kept of, as an edit not saved yet.

#include "core/copies/keptcopykind.h"

class QWidget;

// Parent: the window the editor opens over.
TKeptCopyKind TextCopyKind(QWidget *Parent);
