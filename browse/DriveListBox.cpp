/*
 * Builds drive entries from two sources, machineDrives() from the volumes mounted here and
 * tableDrives() from the drive table, and keeps each entry's root as the item's user data
 * (kRootRole) and its folder-list name under kRootNameRole. setEntries, addEntries and
 * selectQuietly block signals, so only other changes of the current index reach change().
 * indexFor() maps a folder back to the entry with the longest root holding it, and drive() checks
 * the chosen root afresh each time it is asked for.
 */
#include "DriveListBox.h"

#include "platform/Error.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QSignalBlocker>
#include <QStorageInfo>

namespace qx {

namespace {

// addItem(text, data) stores its data under Qt::UserRole, which is why this role reads the root.
constexpr int kRootRole = Qt::UserRole;
constexpr int kRootNameRole = Qt::UserRole + 1;

// Kernel and runtime file systems: nothing a user keeps a server folder on.
bool isPseudoVolume(const QStorageInfo& volume)
{
    // Compared with the exact type name that QStorageInfo reports.
    static const QSet<QByteArray> pseudoTypes = {
        "proc",        "sysfs",   "devtmpfs", "devpts",     "cgroup",    "cgroup2", "securityfs", "pstore",
        "bpf",         "debugfs", "tracefs",  "configfs",   "fusectl",   "mqueue",  "hugetlbfs",  "autofs",
        "binfmt_misc", "nsfs",    "efivarfs", "rpc_pipefs", "selinuxfs", "ramfs",   "tmpfs",
    };
    if (pseudoTypes.contains(volume.fileSystemType()))
        return true;
    const QString root = volume.rootPath();
    // Removable media that the desktop mounts under /run stay drives.
    if (root.startsWith(QLatin1String("/run/media/")))
        return false;
    for (const char* system : {"/proc", "/sys", "/dev", "/run"}) {
        const QString prefix = QLatin1String(system);
        // The added "/" keeps a sibling such as "/devel" from matching "/dev", while "/dev/shm"
        // still matches.
        if (root == prefix || root.startsWith(prefix + QLatin1Char('/')))
            return true;
    }
    return false;
}

bool holds(const QString& root, const QString& folder)
{
    // "/" holds every absolute path; "/" plus "/" would give "//", which no cleaned path starts
    // with.
    if (root == QLatin1String("/"))
        return folder.startsWith(QLatin1Char('/'));
    // Root "/media/cd" holds "/media/cd/x" but not "/media/cdrom".
    return folder == root || folder.startsWith(root + QLatin1Char('/'));
}

QString cleanFolder(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

}  // namespace

DriveListBox::DriveListBox(QWidget* parent) : QComboBox(parent)
{
    connect(this, &QComboBox::currentIndexChanged, this, &DriveListBox::change);
}

void DriveListBox::setEntries(const QList<Entry>& entries)
{
    const QSignalBlocker quiet(this);
    clear();
    addEntries(entries);
    // An empty list ends with nothing chosen.
    setCurrentIndex(entries.isEmpty() ? -1 : 0);
}

void DriveListBox::addEntries(const QList<Entry>& entries)
{
    const QSignalBlocker quiet(this);
    for (const Entry& e : entries) {
        addItem(e.label, e.root);
        // Without a name of its own, the folder list shows the root path itself.
        setItemData(count() - 1, e.rootName.isEmpty() ? e.root : e.rootName, kRootNameRole);
    }
}

QString DriveListBox::rootAt(int index) const
{
    return itemData(index, kRootRole).toString();
}

QString DriveListBox::rootNameAt(int index) const
{
    return itemData(index, kRootNameRole).toString();
}

QString DriveListBox::drive() const
{
    const QString root = rootAt(currentIndex());
    const QFileInfo info(root);
    // An empty root (a letter mapped to nothing) or a folder that cannot be listed gives 68.
    if (root.isEmpty() || !info.isDir() || !info.isReadable() || !info.isExecutable())
        throw classicError(err::DeviceUnavailable);
    return root;
}

int DriveListBox::indexFor(const QString& folder) const
{
    const QString target = cleanFolder(folder);
    int best = -1;
    qsizetype bestLength = -1;
    for (int i = 0; i < count(); ++i) {
        const QString root = rootAt(i);
        // Longest root wins, so for "/media/cd/x" the entry "/media/cd" beats "/"; on equal
        // lengths the earlier entry stays.
        if (holds(root, target) && root.size() > bestLength) {
            best = i;
            bestLength = root.size();
        }
    }
    return best;
}

void DriveListBox::selectQuietly(int index)
{
    const QSignalBlocker quiet(this);
    setCurrentIndex(index);
}

QList<DriveListBox::Entry> DriveListBox::machineDrives()
{
    // "/" always comes first; its empty rootName makes the folder list show "/".
    QList<Entry> entries{{QStringLiteral("/"), QStringLiteral("/"), QString()}};
    QSet<QString> seen{QStringLiteral("/")};
    QList<Entry> volumes;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        const QString root = cleanFolder(volume.rootPath());
        // seen works on the cleaned root, so the mount at "/" and a root mounted more than once
        // are each listed once.
        if (!volume.isValid() || isPseudoVolume(volume) || seen.contains(root) || !QFileInfo(root).isDir())
            continue;
        seen.insert(root);
        const QString name = volume.name();
        volumes.append(
            {name.isEmpty() ? root : root + QStringLiteral(" [") + name + QLatin1Char(']'), root, QString()});
    }
    // Only the volumes are sorted; "/" stays in front because it is joined on afterwards.
    std::sort(volumes.begin(), volumes.end(), [](const Entry& a, const Entry& b) { return a.root < b.root; });
    return entries + volumes;
}

QList<DriveListBox::Entry> DriveListBox::tableDrives(const DriveTable& table)
{
    QList<Entry> entries;
    for (auto it = table.drives().cbegin(); it != table.drives().cend(); ++it) {
        // A letter mapped to nothing stays listed; choosing it reports the drive unavailable.
        const QString root = it->root.isEmpty() ? QString() : cleanFolder(it->root);
        // A letter with no folder is labelled like "D: []" and keeps an empty root.
        entries.append({QString(it.key()) + QStringLiteral(": [") + root + QLatin1Char(']'), root,
                        QString(it.key()) + QStringLiteral(":\\")});
    }
    return entries;
}

}  // namespace qx
