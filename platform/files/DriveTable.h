#pragma once

#include "ReadLimits.h"
#include "ShareRoots.h"

#include <QChar>
#include <QMap>
#include <QString>

namespace qx {

// Drive letters of the text's paths ("D:") and the host folders they stand for, with
// the type each drive reports ("CD-ROM drive", "Fixed drive", ...), and the network
// shares mapped to folders.
class DriveTable {
public:
    struct Drive {
        QString root;  // host folder, e.g. "/media/cdrom0"
        QString type;  // e.g. "CD-ROM drive"; empty when unknown
    };

    void set(QChar letter, const QString& root, const QString& type = {});
    // The drive of a letter (any case); nullptr when the letter is not mapped.
    const Drive* find(QChar letter) const;
    const QMap<QChar, Drive>& drives() const { return drives_; }
    // The network shares that stand for folders of this machine, beside the drives.
    void setShares(ShareRoots shares) { shares_ = std::move(shares); }
    const ShareRoots& shares() const { return shares_; }

    // Optical media mounted on this machine (iso9660, udf), as D:, E:, ... in mount
    // order, typed "CD-ROM drive". Used when the configuration names no drive. The mounts
    // file tells no size, so it is read in pieces, no more than `limit` bytes of it: a
    // longer one is refused like any other file over the limit, and gives no drive.
    static DriveTable mountedOpticalMedia(const QString& mountsFile = QStringLiteral("/proc/self/mounts"),
                                          qint64 limit = ReadLimits::kDefaultFileSize);

private:
    QMap<QChar, Drive> drives_;  // upper-case letters
    ShareRoots shares_;
};

}  // namespace qx
