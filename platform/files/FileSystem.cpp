#include "FileSystem.h"

#include "FolderListings.h"
#include "SaveFile.h"
#include "platform/Error.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <sys/stat.h>
#include <sys/vfs.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace qx {

namespace fs = std::filesystem;

namespace {

// Where a path that names no place on this machine (a drive letter without a root, a
// URL) is sent: nothing can exist below a character device, so every test on it is
// false and every write fails.
const QString kNowhere = QStringLiteral("/dev/null/");

bool isDrivePath(const QString& path)
{
    return path.size() >= 2 && path.at(1) == QLatin1Char(':') && path.at(0).isLetter() && path.at(0).unicode() < 128;
}

// A scheme of two or more characters before a colon ("http:", "file:"); one letter is a
// drive. Checked by hand: this runs once per target of a verification.
bool isUrl(const QString& path)
{
    const auto isAsciiLetter = [](QChar c) {
        return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
    };
    if (path.isEmpty() || !isAsciiLetter(path.at(0)))
        return false;
    for (qsizetype i = 1; i < path.size(); ++i) {
        const QChar c = path.at(i);
        if (c == QLatin1Char(':'))
            return i >= 2;
        if (!isAsciiLetter(c) && !(c >= QLatin1Char('0') && c <= QLatin1Char('9')) && c != QLatin1Char('+')
            && c != QLatin1Char('.') && c != QLatin1Char('-'))
            return false;
    }
    return false;
}

// Whether a path ("/" separators) has a name "." or "..". Asked for every target of a
// run: one search for "/.", no splitting.
bool hasDotNames(const QString& path)
{
    // Whether the name that starts at `start`, a ".", is "." or "..".
    const auto dotName = [&](qsizetype start) {
        qsizetype end = start + 1;
        if (end < path.size() && path.at(end) == QLatin1Char('.'))
            ++end;
        return end == path.size() || path.at(end) == QLatin1Char('/');
    };
    if (path.startsWith(QLatin1Char('.')) && dotName(0))
        return true;
    for (qsizetype at = path.indexOf(QLatin1String("/.")); at >= 0; at = path.indexOf(QLatin1String("/."), at + 1)) {
        if (dotName(at + 1))
            return true;
    }
    return false;
}

// "." and ".." taken away as Windows takes them, from the text before the disk is asked:
// a folder named on the way need not be there, and ".." never leads above the top (the
// root of an absolute path, the drive's or share's folder of a path below one, which
// `bounded` says). Other paths come back as they are.
QString withoutDotNames(const QString& path, bool bounded)
{
    if (!hasDotNames(path))
        return path;
    const bool absolute = path.startsWith(QLatin1Char('/'));
    QStringList names;
    const QStringList given = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& name : given) {
        if (name == QLatin1String("."))
            continue;
        if (name == QLatin1String("..")) {
            if (!names.isEmpty() && names.last() != QLatin1String(".."))
                names.removeLast();
            else if (!absolute && !bounded)
                names.append(name);
            continue;
        }
        names.append(name);
    }
    QString result = (absolute ? QStringLiteral("/") : QString()) + names.join(QLatin1Char('/'));
    // What ends with a folder's name ("a/..", "a/.") names a folder.
    const QString& last = given.isEmpty() ? QString() : given.last();
    if (!names.isEmpty()
        && (path.endsWith(QLatin1Char('/')) || last == QLatin1String(".") || last == QLatin1String("..")))
        result += QLatin1Char('/');
    if (result.isEmpty() && !bounded)
        result = QStringLiteral(".");
    return result;
}

// A path below a drive's or share's folder on this machine.
QString underRoot(QString root, const QString& rest)
{
    while (root.size() > 1 && root.endsWith(QLatin1Char('/')))
        root.chop(1);
    const QString below = withoutDotNames(rest, true);
    if (root == QLatin1String("/"))
        return root + below;
    return below.isEmpty() ? root + QLatin1Char('/') : root + QLatin1Char('/') + below;
}

fs::path toFs(const QString& hostPath)
{
    return fs::path(hostPath.toStdString());
}

// The kind of entry at the host path, links followed; 0 when there is none, and then
// why (the errno of the look).
// One stat() of the path's bytes: asked for every target of a verification, where
// building a std::filesystem::path (which splits the path into its components) cost a
// quarter as much as the test itself.
mode_t typeAt(const QString& hostPath, int* error = nullptr)
{
    struct stat st {};
    if (::stat(QFile::encodeName(hostPath).constData(), &st) != 0) {
        if (error)
            *error = errno;
        return 0;
    }
    return st.st_mode & S_IFMT;
}

bool isAbsence(int error)
{
    return error == ENOENT || error == ENOTDIR;
}

QString parentOf(const QString& hostPath)
{
    QString p = hostPath;
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return QFileInfo(p).absolutePath();
}

// The classic error, naming the file or folder where there is one.
[[noreturn]] void raise(long number, const QString& shown = {})
{
    throw shown.isEmpty() ? classicError(number) : fileError(number, shown);
}

}  // namespace

bool nothingAt(const QString& hostPath)
{
    int error = 0;
    typeAt(hostPath, &error);
    return isAbsence(error);
}

FileSystem::FileSystem(DriveTable drives, qint64 readLimit)
    : drives_(std::move(drives)), readLimit_(readLimit), listings_(std::make_shared<FolderListings>())
{
}

QString FileSystem::mapped(const QString& path) const
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (isDrivePath(p)) {
        const QChar letter = p.at(0).toUpper();
        QString rest = p.mid(2);
        while (rest.startsWith(QLatin1Char('/')))
            rest.remove(0, 1);
        const DriveTable::Drive* drive = drives_.find(letter);
        if (!drive || drive->root.isEmpty())
            return kNowhere + letter + QLatin1Char('/') + rest;
        return underRoot(drive->root, rest);
    }
    const bool share = path.startsWith(QLatin1String("\\\\"));
    if (share) {
        if (const std::optional<ShareRoots::Found> found = drives_.shares().find(path))
            return underRoot(found->root, found->rest);
    }
    // A network share (\\host\share) that is not mapped is no place on this machine: Linux
    // would read "//host" as the local "/host", and a local file there must not pass for
    // the share's.
    if (isUrl(p) || share)
        return kNowhere + QString::fromLatin1(QUrl::toPercentEncoding(p));
    return withoutDotNames(p, false);
}

std::optional<std::vector<FileSystem::Listed>> FileSystem::listFolder(const QString& hostFolder) const
{
    std::optional<std::vector<FolderListings::Entry>> entries = listings_->entries(hostFolder);
    if (!entries)
        return std::nullopt;
    std::vector<Listed> listed;
    listed.reserve(entries->size());
    for (FolderListings::Entry& entry : *entries) {
        // A link or an entry of unknown kind is looked at, as the walk looks at a target.
        mode_t type = entry.type;
        if (type == 0)
            type = typeAt(hostFolder + QLatin1Char('/') + entry.name);
        listed.push_back({std::move(entry.name), S_ISREG(type), S_ISDIR(type)});
    }
    return listed;
}

FileSystem::Entry FileSystem::find(const QString& path) const
{
    return find(path, false);
}

FileSystem::Entry FileSystem::findFromListings(const QString& path) const
{
    return find(path, true);
}

FileSystem::Entry FileSystem::find(const QString& path, bool fromListings) const
{
    Entry entry;
    entry.hostPath = mapped(path);
    if (entry.hostPath.startsWith(kNowhere)) {
        entry.shownPath = path;
        return entry;
    }
    std::optional<FolderListings::Known> known;
    if (fromListings && !path.isEmpty())
        known = listings_->known(entry.hostPath);
    if (known) {
        entry.hostPath = known->path;
        entry.shownPath = entry.hostPath;
        entry.isFile = known->type == S_IFREG;
        entry.isFolder = known->type == S_IFDIR;
        return entry;
    }
    int error = 0;
    mode_t type = path.isEmpty() ? 0 : typeAt(entry.hostPath, &error);
    // The exact name costs nothing more; only a name that is missing, not one that is
    // refused, is looked for in another case.
    if (isAbsence(error)) {
        const QString found = listings_->resolve(entry.hostPath);
        if (found != entry.hostPath) {
            entry.hostPath = found;
            error = 0;
            type = typeAt(found, &error);
        }
    }
    entry.error = error;
    entry.shownPath = entry.hostPath;
    entry.isFile = type == S_IFREG;
    entry.isFolder = type == S_IFDIR;
    return entry;
}

QString FileSystem::hostPath(const QString& path) const
{
    return find(path).hostPath;
}

QString FileSystem::displayPath(const QString& path) const
{
    return find(path).shownPath;
}

bool FileSystem::FileExists(const QString& path) const
{
    return find(path).isFile;
}

bool FileSystem::FolderExists(const QString& path) const
{
    return find(path).isFolder;
}

void FileSystem::CreateFolder(const QString& path) const
{
    const Entry entry = find(path);
    const QString& host = entry.hostPath;
    const QString& shown = entry.shownPath;
    if (path.isEmpty())
        raise(err::PathNotFound, shown);
    if (host.startsWith(kNowhere))
        raise(isDrivePath(path) ? err::DeviceUnavailable : err::PathNotFound, shown);
    std::error_code ec;
    const fs::path target = toFs(host);
    if (fs::exists(fs::symlink_status(target, ec)))
        raise(58, shown);
    if (!fs::is_directory(toFs(parentOf(host)), ec))
        raise(err::PathNotFound, shown);
    if (fs::create_directory(target, ec)) {
        listings_->forget(parentOf(host));
        return;
    }
    if (!ec)
        raise(58, shown);  // made by someone else since the look above
    if (ec == std::errc::permission_denied || ec == std::errc::operation_not_permitted
        || ec == std::errc::read_only_file_system)
        raise(err::PermissionDenied, shown);
    if (ec == std::errc::file_exists)
        raise(58, shown);
    if (ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory)
        raise(err::PathNotFound, shown);
    raise(err::PathFileAccessError, shown);
}

FileStamp FileSystem::CreateTextFile(const QString& path, const QByteArray& content) const
{
    const Entry entry = find(path);
    const QString& host = entry.hostPath;
    const QString& shown = entry.shownPath;
    if (path.isEmpty())
        raise(err::PathNotFound, shown);
    if (host.startsWith(kNowhere))
        raise(isDrivePath(path) ? err::DeviceUnavailable : err::PathNotFound, shown);
    SaveFile file(host);
    file.open();
    file.write(content);
    const FileStamp written = file.commit();
    listings_->forget(parentOf(host));
    return written;
}

namespace {

// The real folder, every link resolved; empty when it does not exist.
QString realFolder(const QString& hostFolder)
{
    return QFileInfo(hostFolder.isEmpty() ? QStringLiteral(".") : hostFolder).canonicalFilePath();
}

bool within(const QString& real, const QString& realRoot)
{
    if (real.isEmpty() || realRoot.isEmpty())
        return false;
    return real == realRoot
        || real.startsWith(realRoot.endsWith(QLatin1Char('/')) ? realRoot : realRoot + QLatin1Char('/'));
}

}  // namespace

void FileSystem::requireInside(const QString& path, const QString& folder) const
{
    const QString host = hostPath(path);
    const QString name = QFileInfo(host).fileName();
    const QString parent = realFolder(parentOf(host));
    if (parent.isEmpty())
        return;  // a folder that does not exist takes no file; the write itself says so
    if (name != QLatin1String("..") && name != QLatin1String(".") && within(parent, realFolder(hostPath(folder))))
        return;
    throw Error(err::PathFileAccessError,
                QStringLiteral("\"%1\" lies outside the favourites folder \"%2\"; nothing is written there.")
                    .arg(displayPath(path), displayPath(folder)));
}

bool FileSystem::isInside(const QString& path, const QString& folder) const
{
    const QString host = hostPath(path);
    const QFileInfo info(host);
    const QString real = info.exists() ? info.canonicalFilePath() : realFolder(parentOf(host));
    return within(real, realFolder(hostPath(folder)));
}

bool FileSystem::isRemote(const QString& path) const
{
    const QString host = hostPath(path);
    if (host.startsWith(kNowhere))
        return false;
    struct statfs st {};
    if (::statfs(QFile::encodeName(host).constData(), &st) != 0)
        return false;
    // The magic numbers of <linux/magic.h> and of the file systems that keep theirs apart.
    switch (static_cast<unsigned long>(st.f_type)) {
    case 0x6969UL:      // NFS
    case 0x517BUL:      // SMB
    case 0xFF534D42UL:  // CIFS
    case 0xFE534D42UL:  // SMB2
    case 0x65735546UL:  // FUSE (sshfs, rclone, gvfs...)
    case 0x01021997UL:  // 9p
    case 0x00C36400UL:  // Ceph
    case 0x5346414FUL:  // AFS
    case 0x6B414653UL:  // kAFS
    case 0x73757245UL:  // Coda
    case 0x564CUL:      // NCP
    case 0x0BD00BD0UL:  // Lustre
    case 0x01161970UL:  // GFS2
    case 0x47504653UL:  // GPFS
        return true;
    default: return false;
    }
}

QByteArray FileSystem::ReadAll(const QString& path) const
{
    const Entry entry = find(path);
    const QString& host = entry.hostPath;
    const QString& shown = entry.shownPath;
    if (path.isEmpty())
        raise(err::FileNotFound, shown);
    if (host.startsWith(kNowhere) && isDrivePath(path))
        raise(err::DeviceUnavailable, shown);
    const QFileInfo info(host);
    if (!info.exists())
        raise(err::FileNotFound, shown);
    if (info.isDir())
        raise(err::PathFileAccessError, shown);
    QFile file(host);
    if (!file.open(QIODevice::ReadOnly))
        raise(info.isReadable() ? err::PathFileAccessError : err::PermissionDenied, shown);
    // Refused from its size before any of it is read; a file that grows meanwhile is
    // still read no further than the limit.
    if (file.size() > readLimit_)
        raise(err::OutOfMemory, shown);
    QByteArray content;
    char buffer[64 * 1024];
    qint64 n = 0;
    while ((n = file.read(buffer, sizeof buffer)) > 0) {
        if (content.size() + n > readLimit_)
            raise(err::OutOfMemory, shown);
        content.append(buffer, n);
    }
    if (n < 0 || file.error() != QFileDevice::NoError)
        raise(err::DeviceIOError, shown);
    if (content.isEmpty())
        raise(err::InputPastEndOfFile, shown);
    return content;
}

}  // namespace qx
