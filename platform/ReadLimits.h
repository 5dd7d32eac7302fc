#pragma once

#include <QtGlobal>

namespace qx {

// How much of a file the program takes in. Every file it reads comes from the user's
// favourites, a server folder or a share, so none is trusted to be of a sane size: a
// file larger than fileSize is refused before a byte of it is read, and a style sheet's
// page larger than fileSize is not written. The default is far above any real
// favourites, book or style sheet file (a 100,000-target favourites set renders a page
// of about 25 MB); the configuration can raise or lower it.
struct ReadLimits {
    static constexpr qint64 kDefaultFileSize = qint64(64) * 1024 * 1024;

    qint64 fileSize = kDefaultFileSize;
};

}  // namespace qx
