#pragma once

#include <QListWidget>
#include <QString>

namespace qx {

// The file list of the browse dialog: the plain names of the files in one folder (no
// sub-folders, no paths), as a classic file list shows them by default, that is
// without hidden files: on this platform a name that begins with "." is hidden.
// Sockets, pipes and device files are left out as "system" entries. A change of the
// folder is announced with pathChange().
class FileListBox : public QListWidget {
    Q_OBJECT
public:
    explicit FileListBox(QWidget* parent = nullptr);

    // The folder listed: absolute, no trailing separator except the root "/".
    QString path() const { return path_; }
    // Lists the folder afresh and announces the change when it differs from the
    // current one. Raises 76 (path not found) when there is no such folder; a folder
    // that cannot be read lists no files.
    void setPath(const QString& folder);
    // The start position: lists the folder without announcing anything.
    void setPathQuietly(const QString& folder);
    // Reads the current folder again.
    void refresh();

    // The name at an index; raises 9 (subscript out of range) outside 0..count()-1.
    QString entry(int index) const;

signals:
    void pathChange();

private:
    QString path_;
};

}  // namespace qx
