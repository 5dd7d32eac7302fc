#pragma once

#include "platform/files/FileSystem.h"

#include <QHash>
#include <QString>

#include <vector>

namespace qx::moves {

// Every file and folder under a server folder, by name without regard to letter case:
// where a page of a given name, or stem, lies now. Made from the folder listings of the
// run (a folder the walk listed is not listed again), after the walk and only when a
// link into the server was bad.
class ServerIndex {
public:
    ServerIndex(const FileSystem& fs, const QString& serverHostFolder);

    struct Folder {
        QString path;    // host path
        QString folded;  // relative to the server, case folded, "/" separated; "" for the root
        int parent = -1;
        std::vector<int> children;
    };
    struct File {
        int folder = 0;
        QString name;    // as on disk
        QString folded;  // case folded
    };

    const std::vector<Folder>& folders() const { return folders_; }
    const std::vector<File>& files() const { return files_; }
    QString hostPath(int file) const
    {
        return folders_[files_[file].folder].path + QLatin1Char('/') + files_[file].name;
    }

    // The folder at a server-relative path (folded), or -1.
    int folderAt(const QString& folded) const { return folderByPath_.value(folded, -1); }
    // The files of that name, or stem (the name up to its last "."), in any case.
    std::vector<int> named(const QString& name) const;
    std::vector<int> stemmed(const QString& stem) const;
    // How many files have that name, without listing them.
    qsizetype countNamed(const QString& name) const;
    const std::vector<int>& filesIn(int folder) const { return filesByFolder_[folder]; }
    // Whether `folder` is `ancestor` or lies below it.
    bool isWithin(int folder, int ancestor) const;
    int depthBelow(int folder, int ancestor) const;

    static QString stemOf(const QString& name);

private:
    std::vector<Folder> folders_;
    std::vector<File> files_;
    std::vector<std::vector<int>> filesByFolder_;
    QHash<QString, int> folderByPath_;
    // File numbers sorted by folded name and by folded stem: a server of a hundred
    // thousand pages is indexed in two arrays, not in a hash of lists.
    std::vector<int> byName_;
    std::vector<int> byStem_;
};

}  // namespace qx::moves
