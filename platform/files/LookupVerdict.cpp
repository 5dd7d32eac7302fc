#include "LookupVerdict.h"

#include <cerrno>
#include <system_error>

namespace qx {

LookupVerdict LookupVerdict::of(const FileSystem::Entry& entry)
{
    if (entry.isFile)
        return {Kind::Found, {}};
    switch (entry.error) {
    case 0:             // the look answered: nothing, or not a file
    case ENOENT:        // nothing by that name
    case ENOTDIR:       // a part of the path is a file, so nothing lies below it
    case ENAMETOOLONG:  // no file can have such a name
        return {Kind::Missing, {}};
    default: return {Kind::Unchecked, reasonFor(entry.error)};
    }
}

QString LookupVerdict::reasonFor(int error)
{
    if (error == ETIMEDOUT)
        return QStringLiteral("No answer from the file system within the lookup timeout");
    // The system's own words ("Permission denied", "Input/output error", "Stale file
    // handle"), which a user can search for; strerror() is not safe on the look-ahead's threads.
    return QString::fromStdString(std::generic_category().message(error));
}

}  // namespace qx
