#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace qx::host {

// A verification's figures for monitoring, in the Prometheus text format that
// node_exporter's textfile collector reads: what the run's JSON summary says, and how
// long the run took. Every sample carries the user whose favourites were verified.
class VerifyMetrics {
public:
    // The bad links of one kind: by verdict where the summary gives one per link; a
    // count without a verdict is written without that label.
    struct BadLinks {
        QString verdict;
        qint64 count = 0;
    };

    VerifyMetrics(const QJsonObject& summary, double durationSeconds);

    // The exposition text: HELP and TYPE for every metric, then its samples. A run
    // without a report has no counts to give, so their metrics stand without samples.
    QByteArray text() const;

    // Replaces `path` whole with text(): written beside it, then renamed (SaveFile), so
    // that a collector never reads half a file. Raises what SaveFile raises.
    void write(const QString& path) const;

    const QString& user() const { return user_; }
    bool produced() const { return produced_; }
    const std::optional<qint64>& targets() const { return targets_; }
    const QList<BadLinks>& badLinks() const { return badLinks_; }

private:
    QString user_;
    bool produced_ = false;
    std::optional<qint64> targets_;
    QList<BadLinks> badLinks_;  // empty: no count
    QDateTime finished_;
    double durationSeconds_ = 0;
};

}  // namespace qx::host
