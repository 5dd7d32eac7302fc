#pragma once

#include "FleetReport.h"

#include <QByteArray>

namespace qx::host::fleet {

// `qx-admin fleet-report --junit FILE`: the report as one JUnit XML document for CI
// dashboards, one test case per client: a failure where its report has bad links (each
// one listed), an error where no report came (the run's outcome and why) or its summary
// could not be read; a stale client's case says so in its output.
QByteArray fleetJunit(const FleetReport& report);

}  // namespace qx::host::fleet
