#pragma once

#include "platform/DriveTable.h"
#include "platform/FileSystem.h"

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

private:
    QString location_;
    FileSystem files_;
    QString host_;
};

}  // namespace qx::suite
