#pragma once

#include "FileSystem.h"

#include <QString>

namespace qx {

// What an existence test says of a file a user expects: there, not there, or not known
// because the test itself failed. A favourite that points at nothing needs mending; one
// whose test was refused, failed on the disk or got no answer from its share needs the
// server looked at, and says why.
class LookupVerdict {
public:
    enum class Kind { Found, Missing, Unchecked };

    // The verdict on the entry a look found (FileSystem::find, FileLookAhead::take). A
    // folder, a path that names no place here (a web address, a share's name) and an
    // empty path are missing: no file can be there.
    static LookupVerdict of(const FileSystem::Entry& entry);

    Kind kind() const { return kind_; }
    // Why the test failed, in the system's words; empty unless Unchecked.
    const QString& reason() const { return reason_; }

    // The reason for a look that failed with the errno value, or that got no answer in
    // time (ETIMEDOUT).
    static QString reasonFor(int error);

private:
    LookupVerdict(Kind kind, QString reason) : kind_(kind), reason_(std::move(reason)) {}

    Kind kind_;
    QString reason_;
};

}  // namespace qx
