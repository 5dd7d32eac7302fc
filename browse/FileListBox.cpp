/*
 * Keeps the listed folder in path_ and rebuilds the items in refresh() from one read of that
 * folder. setPath checks the folder and announces a change, while setPathQuietly takes the folder
 * unchecked.
 */
#include "FileListBox.h"

#include "browse/FileListAccessible.h"
#include "platform/Error.h"

#include <QAccessible>
#include <QDir>
#include <QFileInfo>

namespace qx {

namespace {

QString cleanFolder(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

}  // namespace

FileListBox::FileListBox(QWidget* parent) : QListWidget(parent)
{
    // Screen readers are told that the entries of a hidden list are hidden.
    static const bool accessible = (QAccessible::installFactory(&FileListAccessible::create), true);
    Q_UNUSED(accessible);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

void FileListBox::setPath(const QString& folder)
{
    const QString target = cleanFolder(folder);
    if (folder.isEmpty() || !QFileInfo(target).isDir())
        throw classicError(err::PathNotFound);
    // Compared before path_ is overwritten.
    const bool changed = target != path_;
    path_ = target;
    refresh();
    if (changed)
        emit pathChange();
}

void FileListBox::setPathQuietly(const QString& folder)
{
    // Unchecked: a folder that does not exist simply lists no files.
    path_ = cleanFolder(folder);
    refresh();
}

void FileListBox::refresh()
{
    clear();
    // path_ is empty only until a folder is first set.
    if (path_.isEmpty())
        return;
    // Without QDir::Hidden and QDir::System: no dot files, no sockets, pipes or devices.
    const QFileInfoList files = QDir(path_).entryInfoList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& file : files) {
        if (file.isHidden() || file.fileName().startsWith(QLatin1Char('.')))
            continue;
        addItem(file.fileName());
    }
}

QString FileListBox::entry(int index) const
{
    const QListWidgetItem* found = item(index);
    // item() gives null for any index outside the rows, negative ones included.
    if (!found)
        throw classicError(err::SubscriptOutOfRange);
    return found->text();
}

}  // namespace qx
