#pragma once

#include "FleetReport.h"

#include <QByteArray>

namespace qx::host::fleet {

// `qx-admin fleet-report --json`: the report as one JSON object, indented. Keys:
// folder, generated, stale_days; clients (summaries read), produced (reports among
// them), without_report ([{client, outcome, why}]), stale ([{client, finished, days}]),
// bad (bad links over all clients), clients_with_bad_links, targets_bad_on_most
// ([{path, clients}], most first), unreadable ([{client, file, error}]) and by_client
// ([{client, outcome, finished, host, user, targets, bad, stale}], readable clients).
QByteArray fleetJson(const FleetReport& report);

// RFC 3339 in UTC, to the second, as the summaries give it.
QString rfc3339(const QDateTime& time);

}  // namespace qx::host::fleet
