#pragma once

#include "ClientSummary.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace qx::host::fleet {

// One picture of a fleet from the summaries the fleet playbook collects, one per client
// as FOLDER/CLIENT/verify.json: which clients sent a report, which did not and why, whose
// summary is stale, the bad links over all clients and the server's pages that are bad
// on the most clients. A summary that cannot be read is named and left out of the
// figures.
class FleetReport {
public:
    static constexpr int kDefaultStaleDays = 8;

    // A server page and on how many clients it is bad.
    struct BadTarget {
        QString path;
        int clients = 0;
    };

    // Reads every CLIENT/verify.json under `folder`; folders without one are not
    // clients. Raises 76 when the folder cannot be listed.
    static FleetReport read(const QString& folder, const QDateTime& now, int staleDays = kDefaultStaleDays);
    // The same from summaries already read (tests, benchmarks).
    static FleetReport of(QList<ClientSummary> summaries, const QString& folder, const QDateTime& now,
                          int staleDays = kDefaultStaleDays);

    const QString& folder() const { return folder_; }
    const QDateTime& generated() const { return generated_; }
    int staleDays() const { return staleDays_; }

    // Every client, by name, those whose summary could not be read included.
    const QList<ClientSummary>& summaries() const { return summaries_; }
    // Summaries read, and of those: reports produced; bad links in all.
    int clients() const { return clients_; }
    int produced() const { return produced_; }
    qint64 bad() const { return bad_; }
    int clientsWithBadLinks() const { return clientsWithBadLinks_; }
    // Whether a client's last run finished more than staleDays ago.
    bool isStale(const ClientSummary& s) const;
    int staleCount() const { return staleCount_; }
    // The server's pages bad on at least one client, on most clients first (then by path).
    const QList<BadTarget>& badOnMost() const { return badOnMost_; }
    // Whole days since a client's last run finished.
    qint64 ageDays(const ClientSummary& s) const;

private:
    QString folder_;
    QDateTime generated_;
    int staleDays_ = kDefaultStaleDays;
    QList<ClientSummary> summaries_;
    int clients_ = 0;
    int produced_ = 0;
    qint64 bad_ = 0;
    int clientsWithBadLinks_ = 0;
    int staleCount_ = 0;
    QList<BadTarget> badOnMost_;
};

}  // namespace qx::host::fleet
