#pragma once

#include "FleetReport.h"

#include <QByteArray>

namespace qx::host::fleet {

// `qx-admin fleet-report --html FILE`: the report as one self-contained page (its style
// inside it, no script, nothing fetched: its content security policy forbids it), for a
// browser or an intranet folder.
QByteArray fleetPage(const FleetReport& report);

}  // namespace qx::host::fleet
