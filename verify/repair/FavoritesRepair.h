#pragma once

#include "verify/CVerifyUserFav.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace qx::repair {

// Points the favourites whose pages moved at their new homes, and puts them back. A
// repair changes the favourites files as one change (every file or none, across a kill)
// under the favourites lock and keeps what it replaced, so that undo() gives the files
// of the last repair back byte for byte.
class FavoritesRepair {
public:
    // One favourite to repair: where it stands, the file that holds it, its reference now
    // and after.
    struct Change {
        QString location;
        QString file;
        QString oldReference;
        QString newReference;
    };

    // `favoritesFolder`: the favourites folder on this machine.
    explicit FavoritesRepair(QString favoritesFolder);

    // The changes the moves a verification found call for: the high ones, with `low` the
    // low ones too. A move whose reference cannot be rewritten in its form is left out and
    // said in `skipped` ("location: why").
    static std::vector<Change> plan(const std::vector<CVerifyUserFav::FoundMove>& moves, bool low,
                                    QStringList& skipped);

    // Makes the changes, under the lock; nothing when `dryRun`. Returns the changes made
    // (those whose reference was found in its file). Raises, changing nothing, when a file
    // cannot be read, kept in its encoding or written.
    std::vector<Change> apply(const std::vector<Change>& changes, bool dryRun);

    // Puts back the files of the last repair, under the lock. Returns the files put back;
    // raises, changing nothing, when there is no repair to undo or a file changed since
    // (qx::Error saying which).
    QStringList undo();

    // Finishes or drops a change a killed program left (every repair and undo does first).
    void recover();

    // Where the repairs' journal and the copies for undoing are kept.
    QString recordFolder() const;

private:
    QString folder_;
};

}  // namespace qx::repair
