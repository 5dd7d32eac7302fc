#pragma once

#include "Console.h"
#include "ExitCode.h"

#include "platform/MessageBoxes.h"

#include <QString>

namespace qx::host {

// `qx-admin verify` made to leave its JSON summary: printed (--json), or turned into
// the run's figures for monitoring (--metrics FILE, or the setting [Monitoring]
// MetricsFile), or both. A metrics file that cannot be written is found before the run,
// which is then not made, and again after it: either way exit 6, the run's own result
// already on the console.
class SummarizedVerify {
public:
    SummarizedVerify(MessageBoxes& boxes, const Console& console) : boxes_(boxes), console_(console) {}

    // `metricsFile` empty: no metrics.
    ExitCode run(bool printSummary, const QString& metricsFile, const QString& trialServer = {});

    // The file the command line names, else the one the settings name; empty for none.
    static QString metricsFileFor(const QString& commandLineFile);

private:
    MessageBoxes& boxes_;
    Console console_;
};

}  // namespace qx::host
