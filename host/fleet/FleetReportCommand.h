#pragma once

#include "host/Console.h"
#include "host/ExitCode.h"

#include <QDateTime>
#include <QString>

namespace qx::host::fleet {

// `qx-admin fleet-report FOLDER [--json] [--html FILE] [--junit FILE] [--stale-days N]`:
// the fleet report of the summaries under FOLDER, printed (as text, or as JSON), and
// written as a page and a JUnit document when asked. Summaries that cannot be read are
// named on the error stream and in the report, and do not stop it; exit 1 when FOLDER
// cannot be read or a file cannot be written (the others are still written).
class FleetReportCommand {
public:
    struct Options {
        QString folder;
        bool json = false;
        QString htmlFile;   // empty: none
        QString junitFile;  // empty: none
        int staleDays = 8;
    };

    explicit FleetReportCommand(const Console& console) : console_(console) {}

    ExitCode run(const Options& options, const QDateTime& now = QDateTime::currentDateTimeUtc());

private:
    Console console_;
};

}  // namespace qx::host::fleet
