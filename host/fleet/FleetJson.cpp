/*
 * Builds the fleet report's JSON in one pass over the report's summaries, putting each into the
 * lists it belongs to, then adds the report's totals and its ranking of bad pages. An unreadable
 * summary goes only to unreadable. A readable one always goes to by_client and may also go to
 * without_report and stale.
 */
#include "FleetJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace qx::host::fleet {

namespace {

// An unknown count is written as JSON null rather than left out, so every by_client entry has the
// same keys.
QJsonValue countOrNull(const std::optional<qint64>& n)
{
    return n ? QJsonValue(double(*n)) : QJsonValue();
}

// An empty host or user becomes null.
QJsonValue textOrNull(const QString& text)
{
    return text.isEmpty() ? QJsonValue() : QJsonValue(text);
}

}  // namespace

QString rfc3339(const QDateTime& time)
{
    const QDateTime utc = time.toUTC();
    // Rebuilding the time from whole seconds drops the milliseconds, so 12:00:00.750 in UTC prints
    // as 12:00:00Z.
    return QDateTime::fromSecsSinceEpoch(utc.toSecsSinceEpoch(), Qt::UTC).toString(Qt::ISODate);
}

QByteArray fleetJson(const FleetReport& report)
{
    QJsonArray withoutReport;
    QJsonArray stale;
    QJsonArray unreadable;
    QJsonArray byClient;
    for (const ClientSummary& s : report.summaries()) {
        if (!s.readable()) {
            unreadable.append(QJsonObject{{QStringLiteral("client"), s.client},
                                          {QStringLiteral("file"), s.file},
                                          {QStringLiteral("error"), s.error}});
            continue;
        }
        // There is no continue here: a summary without a report is still checked for staleness and
        // still listed in by_client.
        if (!s.produced())
            withoutReport.append(QJsonObject{{QStringLiteral("client"), s.client},
                                             {QStringLiteral("outcome"), s.outcome},
                                             {QStringLiteral("why"), s.why}});
        // days is in whole days, so a summary 9.5 days old gives 9.
        const bool isStale = report.isStale(s);
        if (isStale)
            stale.append(QJsonObject{{QStringLiteral("client"), s.client},
                                     {QStringLiteral("finished"), rfc3339(s.finished)},
                                     {QStringLiteral("days"), double(report.ageDays(s))}});
        byClient.append(QJsonObject{
            {QStringLiteral("client"), s.client},
            {QStringLiteral("outcome"), s.outcome},
            {QStringLiteral("finished"), rfc3339(s.finished)},
            {QStringLiteral("host"), textOrNull(s.host)},
            {QStringLiteral("user"), textOrNull(s.user)},
            {QStringLiteral("targets"), countOrNull(s.targets)},
            {QStringLiteral("bad"), countOrNull(s.bad)},
            {QStringLiteral("stale"), isStale},
        });
    }
    QJsonArray badOnMost;
    // Written in badOnMost order: most clients first, ties by path.
    for (const FleetReport::BadTarget& target : report.badOnMost())
        badOnMost.append(
            QJsonObject{{QStringLiteral("path"), target.path}, {QStringLiteral("clients"), target.clients}});
    const QJsonObject o{
        {QStringLiteral("folder"), report.folder()},
        {QStringLiteral("generated"), rfc3339(report.generated())},
        {QStringLiteral("stale_days"), report.staleDays()},
        {QStringLiteral("clients"), report.clients()},
        {QStringLiteral("produced"), report.produced()},
        {QStringLiteral("without_report"), withoutReport},
        {QStringLiteral("stale"), stale},
        {QStringLiteral("bad"), double(report.bad())},
        {QStringLiteral("clients_with_bad_links"), report.clientsWithBadLinks()},
        {QStringLiteral("targets_bad_on_most"), badOnMost},
        {QStringLiteral("unreadable"), unreadable},
        {QStringLiteral("by_client"), byClient},
    };
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

}  // namespace qx::host::fleet
