#pragma once

namespace qx::host {

// What qx-admin tells its caller. Scripts rely on these numbers; keep them stable.
enum class ExitCode : int {
    Success = 0,            // window closed; value printed; choice stored; report produced
    NotDone = 1,            // verification terminated; server choice refused or not stored
    UsageError = 2,         // the command line is not understood
    NoDisplay = 3,          // the window was asked for and there is no display to open it on
    LogNotWritable = 4,     // the --dialog-log file cannot be written
    WindowNotShown = 5,     // --smoke-test: the window did not appear in time
    MetricsNotWritten = 6,  // verify: the metrics file cannot be written
};

inline int toInt(ExitCode code)
{
    return static_cast<int>(code);
}

}  // namespace qx::host
