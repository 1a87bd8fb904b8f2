// The playlist editor holds one document: what it asks, saves and keeps
// follows that document alone, through New, Open, a preset's close and a
// save whose answer comes after the editor moved on.
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "fixture.h"
#include "mainwindow/presets/presettree.h"
#include "mainwindow/shell/mainstate.h"
#include "widgets/panel.h"
#include "widgets/programend.h"
#include "platform/appdirs.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <type_traits>

// No flag stands beside the document: were the program's own change flags
// still declared, the names below would be ambiguous and this would not build.
namespace editorflags {
struct TNoFlag {};
[[maybe_unused]] inline constexpr TNoFlag PLModified{}, PLIsNew{};
} // namespace editorflags
using namespace editorflags;
static_assert(std::is_same_v<std::remove_cvref_t<decltype(PLModified)>, editorflags::TNoFlag> &&
                  std::is_same_v<std::remove_cvref_t<decltype(PLIsNew)>, editorflags::TNoFlag>,
              "the editor's change state is its document's");
