#pragma once

#include "CommandLine.h"
#include "Console.h"
#include "ExitCode.h"

namespace qx::host {

// Runs one parsed command line: help, version and usage errors print and return; the
// window and the headless commands need a QApplication (the offscreen platform for the
// headless ones). Uses the suite the library uses (suite::factory()).
ExitCode runCommand(const CommandLine& line, const Console& console = {});

// The whole program: parses the arguments, picks the platform (offscreen for the
// headless commands; the window needs a display), creates the application and runs.
ExitCode runQxAdmin(int argc, char** argv);

}  // namespace qx::host
