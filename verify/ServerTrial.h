#pragma once

#include <QString>

// A server a run tries instead of the current one, before a user or an administrator
// chooses it: the run verifies the favourites against its folder as if it were the
// current server, and stores, writes and files nothing (no setting, no report, no
// reports book).
class ServerTrial {
public:
    explicit ServerTrial(QString folder) : folder_(std::move(folder)) {}

    // The server folder as the suite would store it.
    const QString& server() const { return folder_; }
    // A "FullLink" reference expanded against the folder, as the favourites store
    // expands it against the current server.
    QString completeFilePath(const QString& reference) const;

private:
    QString folder_;
};
