#pragma once
// The window's side of the command entries, shared with the other routines
// of this folder that build commands for it.

#include "commands/commandbuild.h"

class TMainForm;

// What the command builders read of the window: the profile's relay and
// trigger links, the file tab's folder and its one selected folder row.
TCommandEnv CommandEnvOf(const TMainForm &F);
