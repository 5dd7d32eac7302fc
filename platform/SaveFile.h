#pragma once

#include <QByteArray>
#include <QString>

namespace qx {

// Replaces one file as a whole or not at all. The content goes to a new file beside the
// final one; every write is checked as it is made, the data is synced to the disk, and
// only when all of that worked is the new file renamed over the final name. Any failure
// (a full disk, say) removes the new file and leaves the old one byte for byte.
//
// The rename replaces whatever stands at the final name: a symbolic link there is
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
    // for it), 57 for any other failed write, 70 or 75 when the rename is refused.
    void commit();
    // Drops the new file; the old one stays.
    void cancel();

private:
    [[noreturn]] void fail(int error, long fallback);

    QString path_;
    QString temp_;
    int fd_ = -1;
    int writeError_ = 0;
};

}  // namespace qx
