#pragma once

#include "platform/files/DriveTable.h"
#include "platform/files/FileSystem.h"

#include <QString>

namespace qx::suite {

// The user's favourites folder on this machine, and the files inside it.
class FavoritesPaths {
public:
    // Raises 76 when no folder is given.
    FavoritesPaths(QString location, DriveTable drives);

    // The folder on this machine, ending with "/".
    const QString& host() const { return host_; }

    // A file named relative to the folder, as the favourites name it ("\" separators). It
    // has to stay inside the folder, since the store writes only the user's own
    // favourites: a name leading elsewhere raises 75.
    QString file(const QString& relative) const;
    // Whether file() would accept the name.
    bool contains(const QString& relative) const;
    // Raises 75 unless a file written at this path of file() lands inside the real
    // folder (links on the way resolved); a link at the name itself is replaced.
    void requireWritable(const QString& hostFile) const { files_.requireInside(hostFile, host_); }
    // Whether the file, followed through every link, lies inside the real folder.
    bool holds(const QString& hostFile) const { return files_.isInside(hostFile, host_); }

private:
    QString location_;
    FileSystem files_;
    QString host_;
};

}  // namespace qx::suite
