/*
 * Builds a fleet report in two stages. read lists the client folders and reads each verify.json it
 * finds; of then sorts the summaries by client name and works out every figure in one pass.
 * isStale and ageDays compare a summary's finish time with the generation time that of sets once,
 * so every output made from one report agrees.
 */
#include "FleetReport.h"

#include "platform/Error.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <algorithm>

namespace qx::host::fleet {

FleetReport FleetReport::read(const QString& folder, const QDateTime& now, int staleDays)
{
    const QDir dir(folder);
    if (!QFileInfo(folder).isDir() || !dir.isReadable())
        throw fileError(err::PathNotFound, folder);
    QList<ClientSummary> summaries;
    // Hidden folders are listed too; the name order is redone by of anyway.
    const QStringList clients = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QString& client : clients) {
        const QString file = dir.filePath(client + QStringLiteral("/verify.json"));
        // A folder without a summary is something else's (or a client never verified).
        if (QFileInfo::exists(file))
            summaries << ClientSummary::read(file, client);
    }
    return of(std::move(summaries), QFileInfo(folder).absoluteFilePath(), now, staleDays);
}

FleetReport FleetReport::of(QList<ClientSummary> summaries, const QString& folder, const QDateTime& now, int staleDays)
{
    FleetReport r;
    r.folder_ = folder;
    r.generated_ = now.toUTC();
    r.staleDays_ = staleDays;
    std::sort(summaries.begin(), summaries.end(),
              [](const ClientSummary& a, const ClientSummary& b) { return a.client < b.client; });
    r.summaries_ = std::move(summaries);
    QHash<QString, int> clientsOf;
    for (const ClientSummary& s : std::as_const(r.summaries_)) {
        // Unreadable summaries stay in summaries_ but count toward nothing. Only produced ones add
        // to the bad figures and to the page tally.
        if (!s.readable())
            continue;
        ++r.clients_;
        if (r.isStale(s))
            ++r.staleCount_;
        if (!s.produced())
            continue;
        ++r.produced_;
        r.bad_ += s.bad.value_or(0);
        // bad_ adds the summary's own bad count, while the page tally below uses badPaths, so the
        // two need not agree.
        if (s.bad.value_or(0) > 0)
            ++r.clientsWithBadLinks_;
        for (const QString& path : s.badPaths)
            ++clientsOf[path];
    }
    r.badOnMost_.reserve(clientsOf.size());
    for (auto it = clientsOf.cbegin(); it != clientsOf.cend(); ++it)
        r.badOnMost_.append({it.key(), it.value()});
    std::sort(r.badOnMost_.begin(), r.badOnMost_.end(), [](const BadTarget& a, const BadTarget& b) {
        // Most clients first, then paths in ascending order, so ties always come out in the same
        // order.
        return a.clients != b.clients ? a.clients > b.clients : a.path < b.path;
    });
    return r;
}

qint64 FleetReport::ageDays(const ClientSummary& s) const
{
    // Integer division gives whole days, rounded toward zero: 9 days and 23 hours gives 9.
    return s.finished.secsTo(generated_) / (24 * 3600);
}

bool FleetReport::isStale(const ClientSummary& s) const
{
    // Stale means strictly more than staleDays: with 8, a run exactly 8 days old is not stale, but
    // one a second older is.
    return s.readable() && s.finished.secsTo(generated_) > qint64(staleDays_) * 24 * 3600;
}

}  // namespace qx::host::fleet
