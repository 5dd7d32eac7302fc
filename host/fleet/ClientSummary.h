#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace qx::host::fleet {

// What the fleet report needs of one client's `qx-admin verify --json` summary
// (CLIENT/verify.json), read without trusting it: a file that cannot be read, or is not
// such a summary, gives a client with `error` set and nothing else.
struct ClientSummary {
    QString client;  // the folder's name
    QString file;
    QString error;  // empty: read

    QString outcome;  // produced, cancelled, terminated, error
    // When the run finished: the summary's own time, or for a summary without one (from
    // an earlier qx-admin) when the file was last written.
    QDateTime finished;
    bool finishedFromFile = false;
    QString host;
    QString user;
    std::optional<qint64> targets;  // nothing: the summary could not count
    std::optional<qint64> bad;
    // The bad links' targets, each once: inside the server folder as a path relative to
    // it (the same page on every client, wherever the client mounts the server), else as
    // the client named it.
    QStringList badPaths;
    // Without a report: what the run said first (its first box), else its outcome.
    QString why;

    bool readable() const { return error.isEmpty(); }
    bool produced() const { return readable() && outcome == QLatin1String("produced"); }

    static ClientSummary read(const QString& file, const QString& client);
};

}  // namespace qx::host::fleet
