#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

namespace qx::host {

// When and where a verification ran, for readers that gather the summaries of many
// clients: the moment it finished (UTC), the machine, the user whose favourites it
// checked (as the report names them) and the server folder it checked them against, as
// this machine reaches it. A value the suite cannot give is left null rather than
// guessed.
struct RunStamp {
    QDateTime finished;
    QString host;
    QString user;
    QString server;

    // Now, on this machine, from the suite's settings.
    static RunStamp now();

    // The keys finished (RFC 3339, UTC, to the second), host, user and server.
    QJsonObject toJson() const;
};

}  // namespace qx::host
