/*
 * Keeps the current folder in path_ and rebuilds the whole list from it in display(): the chain of
 * ancestors with open-folder icons, then the sub-folders with closed ones, each item holding its
 * full path under kPathRole and its depth under LevelRole for the delegate. setPath checks the
 * folder and announces a change, while setPathQuietly and the fallback in openRow call display()
 * directly. Type-ahead search keeps typed_ across key presses for as long as they follow each
 * other within the application's keyboard input interval.
 */
#include "DirListBox.h"

#include "browse/DirEntryDelegate.h"

#include "platform/Error.h"
#include "platform/ErrorReport.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QStyle>

namespace qx {

namespace {

// Distinct from DirEntryDelegate::LevelRole (Qt::UserRole + 1), so an item's path and depth never
// overwrite each other.
constexpr int kPathRole = Qt::UserRole;

QString cleanFolder(const QString& path)
{
    // Makes a relative path absolute and drops ".", ".." and a trailing separator, e.g.
    // "/srv/docs/../docs/" becomes "/srv/docs"; path_ and every kPathRole value are in this form,
    // so they can be compared as plain strings.
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

}  // namespace

DirListBox::DirListBox(QWidget* parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Parented to the list, so it is deleted with it.
    setItemDelegate(new DirEntryDelegate(this));
    connect(this, &QListWidget::itemDoubleClicked, this, &DirListBox::openItem);
}

void DirListBox::setPath(const QString& folder)
{
    const QString target = cleanFolder(folder);
    // The empty check is made on the argument as given, before it is cleaned.
    if (folder.isEmpty() || !QFileInfo(target).isDir())
        throw classicError(err::PathNotFound);
    // Taken before display() overwrites path_.
    const bool changed = target != path_;
    display(target);
    if (changed)
        emit change();
}

void DirListBox::setPathQuietly(const QString& folder)
{
    display(cleanFolder(folder));
}

void DirListBox::setDrive(const QString& root, const QString& rootName)
{
    root_ = root.isEmpty() ? QStringLiteral("/") : cleanFolder(root);
    rootName_ = rootName.isEmpty() ? root_ : rootName;
}

QString DirListBox::entryPath(int row) const
{
    const QListWidgetItem* entry = item(row);
    return entry ? entry->data(kPathRole).toString() : QString();
}

int DirListBox::rowOf(const QString& folder) const
{
    const QString target = cleanFolder(folder);
    for (int i = 0; i < count(); ++i) {
        if (entryPath(i) == target)
            return i;
    }
    return -1;
}

void DirListBox::openRow(int row)
{
    const QString folder = entryPath(row);
    if (folder.isEmpty())
        return;
    // Removed since it was listed: the list is read again and no longer shows it.
    if (silenceErrors("DirListBox openRow", [&] { setPath(folder); }))
        display(path_);
}

void DirListBox::openItem(QListWidgetItem* entry)
{
    openRow(row(entry));
}

void DirListBox::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // With no current row this is -1, entryPath gives an empty string and openRow does
        // nothing.
        openRow(currentRow());
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}

void DirListBox::keyboardSearch(const QString& search)
{
    if (search.isEmpty() || count() == 0)
        return;
    // The timer is invalid until the first key, so the first search always starts a fresh buffer.
    if (!typedAt_.isValid() || typedAt_.elapsed() > QApplication::keyboardInputInterval())
        typed_.clear();
    typedAt_.start();
    typed_ += search;
    // The same letter again steps to the next folder with it; more letters refine the
    // folder found so far.
    const bool stepping = typed_.count(typed_.front()) == typed_.size();
    const QString wanted = stepping ? typed_.left(1) : typed_;
    // qMax turns "no current row" (-1) into row 0.
    const int current = qMax(0, currentRow());
    const int first = stepping ? current + 1 : current;
    for (int i = 0; i < count(); ++i) {
        // Wraps around: with 5 rows, the highlight on row 4 and stepping, first is 5 and rows 0 to
        // 4 are tried in order.
        const int row = (first + i) % count();
        if (item(row)->text().startsWith(wanted, Qt::CaseInsensitive)) {
            setCurrentRow(row);
            return;
        }
    }
}

void DirListBox::display(const QString& folder)
{
    path_ = folder;
    clear();
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);

    // Ancestors and the folder itself, from the drive's root down: moving up ends there.
    const bool onDrive = root_ == QLatin1String("/") || folder == root_ || folder.startsWith(root_ + QLatin1Char('/'));
    const QString top = onDrive ? root_ : QStringLiteral("/");
    QStringList chain;
    // QFileInfo::path() gives the parent: with root_ "/srv", "/srv/docs" yields the chain "/srv",
    // "/srv/docs" at levels 0 and 1.
    for (QString p = folder;; p = QFileInfo(p).path()) {
        chain.prepend(p);
        if (p == top || QDir(p).isRoot() || p == QLatin1String("/"))
            break;
    }
    int level = 0;
    for (const QString& p : chain) {
        // A root has no file name of its own, so its path is shown.
        QString name = QDir(p).isRoot() ? p : QFileInfo(p).fileName();
        if (p == top && onDrive)
            name = rootName_;
        auto* entry = new QListWidgetItem(open, name, this);
        entry->setData(kPathRole, p);
        entry->setData(DirEntryDelegate::LevelRole, level++);
    }
    // The last ancestor row is the folder itself.
    const int current = count() - 1;

    // Sub-folders; a folder that cannot be listed simply has none to show.
    const QStringList children =
        QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    // level now equals the length of the chain, one step deeper than the folder.
    for (const QString& name : children) {
        auto* entry = new QListWidgetItem(closed, name, this);
        entry->setData(DirEntryDelegate::LevelRole, level);
        // At "/" no extra separator is added, which would give "//name".
        entry->setData(kPathRole, folder == QLatin1String("/") ? folder + name : folder + QLatin1Char('/') + name);
    }
    setCurrentRow(current);
}

}  // namespace qx
