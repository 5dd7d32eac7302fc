#pragma once

#include "FileStamp.h"

#include <QByteArray>
#include <QString>

#include <chrono>

namespace qx {

// Replaces one file as a whole or not at all. The content goes to a new file in the
// final one's folder; every write is checked as it is made, the data is synced to the
// disk, and only when all of that worked does the new file take the final name. Any
// failure (a full disk, say) drops the new file and leaves the old one byte for byte.
//
// The new file has no name while it is written (Linux's unnamed files, O_TMPFILE), so a
// program killed meanwhile leaves nothing behind. Once it is whole it is linked in: at the
// final name when nothing stands there, else at a hidden name of its own that is at once
// renamed over the final one (a program killed between those two steps leaves that hidden
// name, of a complete file). Where the file system takes no unnamed file (network shares,
// most FUSE file systems) the new file is written under such a hidden name from the
// start. Every save first clears its folder of the hidden names that saves of programs
// which have ended left there (removeLeftovers).
//
// The new file replaces whatever stands at the final name: a symbolic link there is
// replaced by the file, never written through. A file that exists and may not be written
// is refused (70), even where its folder would let a new file take its place.
class SaveFile {
public:
    // A path on this machine.
    explicit SaveFile(QString hostPath);
    ~SaveFile();
    SaveFile(const SaveFile&) = delete;
    SaveFile& operator=(const SaveFile&) = delete;

    // Makes the new file. Raises 76 when the folder is missing, 75 when the final name is
    // a folder, 70 when writing is denied.
    void open();
    // False once any write failed (the save is then lost; commit() says why).
    bool write(const char* data, qint64 size);
    bool write(const QByteArray& data) { return write(data.constData(), data.size()); }
    bool writeFailed() const { return writeError_ != 0; }
    // Puts the new file in place. Raises 61 when the disk is full (or the file too large
    // for it), 57 for any other failed write, 70 or 75 when the new name is refused.
    // Returns the stamp of the file put in place, taken before it had its name: a file
    // found at the name later is this one only where FileStamp::sameFile() says so.
    FileStamp commit();
    // Drops the new file; the old one stays.
    void cancel();

    // Whether this save's new file has had no name so far (false where the file system
    // takes no unnamed file). For tests and the curious.
    bool unnamed() const { return unnamed_; }

    // Removes from a folder the hidden files that saves left behind whose program has
    // ended: a name of this program's saves ("." name ".qxtmp-" process "-" boot "-"
    // six characters) whose process is gone on this machine since it was started, or,
    // from another machine or an earlier boot, that nobody has written to for `idle`;
    // and a save's temporary file of 1.0.0's first builds ("." name "." six characters
    // beside the file of that name) idle as long. A file another program holds locked (every
    // save holds its new file so) is never removed. Failures are swallowed: a leftover
    // that stays costs nothing but its room.
    static void removeLeftovers(const QString& folder, std::chrono::seconds idle = kLeftoverIdle);
    static constexpr std::chrono::seconds kLeftoverIdle{3600};

private:
    [[noreturn]] void fail(int error, long fallback);
    // Gives the whole, synced unnamed file its final name.
    void linkInPlace();

    QString path_;
    QByteArray temp_;  // the hidden name of the new file (encoded), while it has one
    int fd_ = -1;
    bool unnamed_ = false;
    int writeError_ = 0;
};

}  // namespace qx
