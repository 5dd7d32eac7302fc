#pragma once

#include <QString>

#include <chrono>

namespace qx {

// Whether a folder that a run depends on answers at all: there, a folder, readable, and
// holding something. A server folder that fails here (gone, refused, a share that
// stopped answering, a mount point whose share is not mounted and so holds nothing)
// would make every one of its files look missing.
class FolderReach {
public:
    // Empty when the folder at the host path answers; else why not, in a user's words.
    static QString whyNot(const QString& hostPath);
    // The same, given up after the timeout: a share that does not answer is unreachable
    // too. The look left waiting on it ends on its own.
    static QString whyNot(const QString& hostPath, std::chrono::milliseconds timeout);
};

}  // namespace qx
