#include "platform/Error.h"
#include "platform/files/DriveTable.h"
#include "platform/files/FileSystem.h"
#include "platform/files/SystemDirectory.h"

#include "support/BytesRead.h"
#include "support/ErrorNumber.h"
#include "support/Permissions.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>

using qx::test::errorNumberOf;

namespace qx {
namespace {

TEST(FileSystem, HostPathMapping)
{
    DriveTable drives;
    drives.set(QLatin1Char('d'), QStringLiteral("/media/cdrom0"), QStringLiteral("CD-ROM drive"));
    drives.set(QLatin1Char('C'), QStringLiteral("/srv/c/"));
    const FileSystem fs(drives);
    const std::vector<std::pair<QString, QString>> table{
        {QStringLiteral("D:\\Corvane\\QX_Server\\Docs\\index.htm"),
         QStringLiteral("/media/cdrom0/Corvane/QX_Server/Docs/index.htm")},
        {QStringLiteral("d:\\Corvane"), QStringLiteral("/media/cdrom0/Corvane")},
        {QStringLiteral("D:"), QStringLiteral("/media/cdrom0/")},
        {QStringLiteral("D:\\"), QStringLiteral("/media/cdrom0/")},
        {QStringLiteral("c:\\a\\b\\"), QStringLiteral("/srv/c/a/b/")},
        {QStringLiteral("/home/u/Favorites\\QX_TOC.xml"), QStringLiteral("/home/u/Favorites/QX_TOC.xml")},
        {QStringLiteral("/home/u/file.xml"), QStringLiteral("/home/u/file.xml")},
    };
    for (const auto& [in, out] : table) {
        EXPECT_EQ(fs.hostPath(in), out) << in.toStdString();
        EXPECT_EQ(fs.displayPath(in), out) << in.toStdString();
    }

    // A drive with no root, a URL and a network share name nothing here.
    for (const QString& nowhere : {QStringLiteral("Q:\\x.xml"), QStringLiteral("http://host/x.xml"),
                                   QStringLiteral("\\\\server\\share\\Docs")}) {
        EXPECT_FALSE(fs.FileExists(nowhere));
        EXPECT_FALSE(fs.FolderExists(nowhere));
        EXPECT_FALSE(QFile::exists(fs.hostPath(nowhere))) << fs.hostPath(nowhere).toStdString();
        EXPECT_EQ(fs.displayPath(nowhere), nowhere);  // no local name stands for it
    }
    EXPECT_EQ(errorNumberOf([&] { fs.CreateFolder(QStringLiteral("Q:\\new")); }), err::DeviceUnavailable);
    EXPECT_EQ(errorNumberOf([&] { fs.ReadAll(QStringLiteral("Q:\\x.xml")); }), err::DeviceUnavailable);
}

// Shares mapped in the table stand for their folders here, named in any letter case, the
// longest that fits winning; "." and ".." go as Windows takes them away, from the text,
// never above a drive's or share's folder.
TEST(FileSystem, SharesAndDotNamesMapAsOnWindows)
{
    DriveTable drives;
    drives.set(QLatin1Char('D'), QStringLiteral("/media/cdrom0"));
    ShareRoots shares;
    shares.set(QStringLiteral("\\\\fileserver\\corvane"), QStringLiteral("/mnt/corvane/"));
    shares.set(QStringLiteral("//FileServer/Corvane/Docs/Big"), QStringLiteral("/srv/big"));
    shares.set(QStringLiteral("\\\\lonely"), QStringLiteral("/srv/nothing"));  // a server alone is no share
    drives.setShares(shares);
    const FileSystem fs(drives);
    const std::vector<std::pair<QString, QString>> table{
        {QStringLiteral("\\\\fileserver\\corvane\\Docs\\index.htm"), QStringLiteral("/mnt/corvane/Docs/index.htm")},
        {QStringLiteral("\\\\FILESERVER\\CORVANE\\Docs\\"), QStringLiteral("/mnt/corvane/Docs/")},
        {QStringLiteral("\\\\fileserver\\corvane"), QStringLiteral("/mnt/corvane/")},
        {QStringLiteral("\\\\fileserver\\corvane\\docs\\big\\a.htm"), QStringLiteral("/srv/big/a.htm")},
        {QStringLiteral("\\\\fileserver\\corvane\\..\\..\\etc\\passwd"), QStringLiteral("/mnt/corvane/etc/passwd")},
        {QStringLiteral("D:\\Corvane\\Missing\\..\\Docs\\.\\a.htm"),
         QStringLiteral("/media/cdrom0/Corvane/Docs/a.htm")},
        {QStringLiteral("D:\\..\\x.htm"), QStringLiteral("/media/cdrom0/x.htm")},
        {QStringLiteral("/home/u/Favorites/Docs/Guide/../index.htm"),
         QStringLiteral("/home/u/Favorites/Docs/index.htm")},
        {QStringLiteral("/home/u/../../../x"), QStringLiteral("/x")},
        {QStringLiteral("/home/u/a/.."), QStringLiteral("/home/u/")},
        {QStringLiteral("/home/u/.hidden/a..b/x."), QStringLiteral("/home/u/.hidden/a..b/x.")},
    };
    for (const auto& [in, out] : table) {
        EXPECT_EQ(fs.hostPath(in), out) << in.toStdString();
        EXPECT_EQ(fs.displayPath(in), out) << in.toStdString();
    }
    for (const QString& nowhere :
         {QStringLiteral("\\\\fileserver\\other\\x.htm"), QStringLiteral("\\\\lonely\\x\\y.htm")})
        EXPECT_EQ(fs.displayPath(nowhere), nowhere);

    // On the disk: a folder named on the way to ".." need not be there.
    test::TempDir dir;
    dir.write(QStringLiteral("Docs/index.htm"), "x");
    EXPECT_TRUE(fs.FileExists(dir.path() + QStringLiteral("Docs\\Missing\\..\\Index.htm")));
}

// Linux reads "//host/share" as the local "/host/share": a local file at that place must
// not pass for the share's. The share here is named after a scratch folder, so that its
// local alias really exists.
TEST(FileSystem, ANetworkShareIsNeverTheLocalFolderOfTheSameName)
{
    test::TempDir dir;
    const QString local = dir.write(QStringLiteral("share/Docs/index.htm"), "local");
    ASSERT_TRUE(local.startsWith(QLatin1Char('/')));
    const QString share = QStringLiteral("\\\\") + QString(local).mid(1).replace(QLatin1Char('/'), QLatin1Char('\\'));
    QString shareFolder = share;
    shareFolder.chop(QStringLiteral("\\index.htm").size());
    ASSERT_TRUE(QFile::exists(QString(share).replace(QLatin1Char('\\'), QLatin1Char('/'))));  // the alias is there

    const FileSystem fs;
    EXPECT_FALSE(fs.FileExists(share));
    EXPECT_FALSE(fs.FolderExists(shareFolder));
    EXPECT_EQ(errorNumberOf([&] { fs.ReadAll(share); }), err::FileNotFound);
    EXPECT_NE(errorNumberOf([&] { fs.CreateTextFile(share, "written"); }), 0);
    EXPECT_NE(errorNumberOf([&] { fs.CreateFolder(shareFolder + QStringLiteral("\\new")); }), 0);
    EXPECT_EQ(test::TempDir::read(local), QByteArray("local"));
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("share/Docs/new"))));
}

TEST(FileSystem, NamesBelowADriveIgnoreLetterCase)
{
    // A CD without Rock Ridge shows its names in lower case.
    test::TempDir cd;
    cd.write(QStringLiteral("corvane/qx_server/docs/qx_selection.xml"), "<x/>");
    cd.write(QStringLiteral("corvane/qx_server/docs/Index.htm"), "<x/>");
    cd.write(QStringLiteral("corvane/qx_server/docs/index.htm"), "<y/>");
    DriveTable drives;
    drives.set(QLatin1Char('D'), cd.path(), QStringLiteral("CD-ROM drive"));
    const FileSystem fs(drives);
    EXPECT_TRUE(fs.FileExists(QStringLiteral("D:\\Corvane\\QX_Server\\Docs\\QX_Selection.xml")));
    EXPECT_TRUE(fs.FolderExists(QStringLiteral("d:\\CORVANE\\QX_Server")));
    // A name that exists as written is taken as written.
    EXPECT_EQ(fs.hostPath(QStringLiteral("D:\\Corvane\\QX_Server\\Docs\\index.htm")),
              cd.file(QStringLiteral("corvane/qx_server/docs/index.htm")));
    EXPECT_FALSE(fs.FileExists(QStringLiteral("D:\\Corvane\\QX_Server\\Docs\\missing.htm")));
}

// Favourites and servers copied from Windows name their files in any letter case.
TEST(FileSystem, NamesMatchWithoutRegardToLetterCase)
{
    test::TempDir dir;
    for (const char* name : {"guide/index.htm", "Docs/Pages/Setup.htm", "twins/Index.htm", "twins/index.htm",
                             "twins/INDEX.HTM", "pair/read.ME", "pair/Read.me", "\u00c9t\u00e9/R\u00e9sum\u00e9.htm"})
        dir.write(QString::fromUtf8(name), "x");
    dir.mkdir(QStringLiteral("Folder"));
    const FileSystem fs;
    const struct {
        const char* written;
        const char* found;  // relative to the scratch folder
        bool isFile;
    } cases[] = {
        {"Guide\\Index.HTM", "guide/index.htm", true},
        {"GUIDE/INDEX.htm", "guide/index.htm", true},
        {"docs\\pages\\setup.HTM", "Docs/Pages/Setup.htm", true},
        {"\u00e9T\u00c9\\r\u00c9SUM\u00c9.HTM", "\u00c9t\u00e9/R\u00e9sum\u00e9.htm", true},
        // The name as written wins over its twins in other cases.
        {"twins\\index.htm", "twins/index.htm", true},
        {"twins\\Index.htm", "twins/Index.htm", true},
        {"twins\\INDEX.HTM", "twins/INDEX.HTM", true},
        // Without it, the first in code-point order, whatever the order on disk.
        {"twins\\iNdEx.htm", "twins/INDEX.HTM", true},
        {"pair\\READ.ME", "pair/Read.me", true},
        // A path to nothing shows the real names as far as they go.
        {"GUIDE\\Missing.htm", "guide/Missing.htm", false},
        {"Nothing\\Index.HTM", "Nothing/Index.HTM", false},
        {"guide\\index.htm\\below", "guide/index.htm/below", false},
        {"folder\\", "Folder/", false},
    };
    for (const auto& c : cases) {
        const QString written = dir.path() + QString::fromUtf8(c.written);
        const QString found = dir.file(QString::fromUtf8(c.found));
        EXPECT_EQ(fs.hostPath(written), found) << c.written;
        EXPECT_EQ(fs.displayPath(written), found) << c.written;
        EXPECT_EQ(fs.FileExists(written), c.isFile) << c.written;
        const FileSystem::Entry entry = fs.find(written);
        EXPECT_EQ(entry.hostPath, found) << c.written;
        EXPECT_EQ(entry.isFile, c.isFile) << c.written;
    }
    EXPECT_TRUE(fs.FolderExists(dir.path() + QStringLiteral("FOLDER")));
    EXPECT_EQ(fs.ReadAll(dir.path() + QStringLiteral("GUIDE/Index.Htm")), QByteArray("x"));

    // A file found in another case is replaced under its own name, never beside it.
    fs.CreateTextFile(dir.path() + QStringLiteral("Guide\\Index.HTM"), "new");
    EXPECT_EQ(test::TempDir::read(dir.file(QStringLiteral("guide/index.htm"))), QByteArray("new"));
    EXPECT_EQ(QDir(dir.file(QStringLiteral("guide"))).entryList(QDir::Files), QStringList{QStringLiteral("index.htm")});

    // What this object writes into a folder it has listed is found in any case at once.
    fs.CreateTextFile(dir.path() + QStringLiteral("guide/Added.htm"), "x");
    fs.CreateFolder(dir.path() + QStringLiteral("guide/Sub"));
    EXPECT_TRUE(fs.FileExists(dir.path() + QStringLiteral("Guide/ADDED.htm")));
    EXPECT_TRUE(fs.FolderExists(dir.path() + QStringLiteral("Guide/sub")));
}

// A walk over many targets asks the listing of a folder it holds already (taken for a name
// missing there) instead of the disk, and must learn from it what a look would tell.
TEST(FileSystem, AFolderListedForAMissingNameAnswersForItsOtherNames)
{
    test::TempDir dir;
    for (const char* name : {"guide/index.htm", "guide/Setup.htm", "twins/Index.htm", "twins/INDEX.HTM",
                             "R\u00e9sum\u00e9/\u00e9t\u00e9.htm", "targets/page.htm"})
        dir.write(QString::fromUtf8(name), "x");
    dir.mkdir(QStringLiteral("guide/Sub"));
    const QString links = dir.mkdir(QStringLiteral("links"));
    ASSERT_TRUE(QFile::link(dir.file(QStringLiteral("guide/index.htm")), links + QStringLiteral("/file")));
    ASSERT_TRUE(QFile::link(dir.file(QStringLiteral("guide")), links + QStringLiteral("/folder")));
    ASSERT_TRUE(QFile::link(dir.file(QStringLiteral("gone")), links + QStringLiteral("/dangling")));
    const FileSystem fs;
    // A name missing in each folder has it listed.
    for (const char* folder : {"guide", "Twins", "r\u00c9sum\u00c9", "links", "Nothing", "targets"})
        EXPECT_FALSE(fs.find(dir.path() + QString::fromUtf8(folder) + QStringLiteral("/missing.htm")).isFile);

    for (const char* written :
         {"guide/index.htm", "GUIDE/SETUP.HTM", "guide/sub", "guide/Missing.htm", "twins/index.htm", "twins/INDEX.HTM",
          "Twins/Index.htm", "R\u00c9SUM\u00c9/\u00c9T\u00c9.HTM", "links/file", "links/folder", "links/dangling",
          "Nothing/index.htm", "guide/index.htm/below", "guide/", "guide/.", "guide/..", "targets/page.htm"}) {
        SCOPED_TRACE(written);
        const QString path = dir.path() + QString::fromUtf8(written);
        const FileSystem::Entry looked = fs.find(path);
        const FileSystem::Entry listed = fs.findFromListings(path);
        EXPECT_EQ(listed.hostPath, looked.hostPath);
        EXPECT_EQ(listed.shownPath, looked.shownPath);
        EXPECT_EQ(listed.isFile, looked.isFile);
        EXPECT_EQ(listed.isFolder, looked.isFolder);
    }

    // The listing is what the folder held when it was taken: a file added behind this
    // object's back is seen by a look, not by the listing, until this object writes there.
    dir.write(QStringLiteral("targets/later.htm"), "x");
    const QString later = dir.file(QStringLiteral("targets/later.htm"));
    EXPECT_TRUE(fs.find(later).isFile);
    EXPECT_FALSE(fs.findFromListings(later).isFile);
    fs.CreateTextFile(dir.file(QStringLiteral("targets/own.htm")), "x");
    EXPECT_TRUE(fs.findFromListings(later).isFile);
    // A folder never listed is looked at.
    EXPECT_TRUE(fs.findFromListings(dir.write(QStringLiteral("fresh/page.htm"), "x")).isFile);
}

TEST(FileSystem, ExistenceChecks)
{
    test::TempDir dir;
    const QString file = dir.write(QStringLiteral("sub/file.txt"), "x");
    const FileSystem fs;
    EXPECT_TRUE(fs.FileExists(file));
    EXPECT_TRUE(fs.FileExists(dir.path() + QStringLiteral("sub\\file.txt")));
    EXPECT_FALSE(fs.FileExists(dir.file(QStringLiteral("sub"))));
    EXPECT_FALSE(fs.FileExists(dir.file(QStringLiteral("missing.txt"))));
    EXPECT_FALSE(fs.FileExists(QString()));
    EXPECT_FALSE(fs.FileExists(QStringLiteral("http://localhost/file.txt")));
    EXPECT_TRUE(fs.FolderExists(dir.file(QStringLiteral("sub"))));
    EXPECT_FALSE(fs.FolderExists(file));
    EXPECT_FALSE(fs.FolderExists(QString()));

    // Links are followed; names beyond ASCII are found; nothing lies below a file.
    const QString named = dir.write(QStringLiteral("r\u00e9sum\u00e9/\u00e9t\u00e9.htm"), "x");
    const QString links = dir.mkdir(QStringLiteral("links"));
    ASSERT_TRUE(QFile::link(named, links + QStringLiteral("/file")));
    ASSERT_TRUE(QFile::link(dir.file(QStringLiteral("sub")), links + QStringLiteral("/folder")));
    ASSERT_TRUE(QFile::link(dir.file(QStringLiteral("gone")), links + QStringLiteral("/dangling")));
    const struct {
        QString path;
        bool isFile;
        bool isFolder;
    } cases[] = {
        {named, true, false},
        {dir.file(QStringLiteral("r\u00e9sum\u00e9")), false, true},
        {links + QStringLiteral("/file"), true, false},
        {links + QStringLiteral("/folder"), false, true},
        {links + QStringLiteral("/dangling"), false, false},
        {file + QStringLiteral("/below"), false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fs.FileExists(c.path), c.isFile) << c.path.toStdString();
        EXPECT_EQ(fs.FolderExists(c.path), c.isFolder) << c.path.toStdString();
    }
}

TEST(FileSystem, FolderAndFileErrors)
{
    test::TempDir dir;
    const FileSystem fs;

    fs.CreateFolder(dir.file(QStringLiteral("new")));
    EXPECT_TRUE(fs.FolderExists(dir.file(QStringLiteral("new"))));
    EXPECT_EQ(errorNumberOf([&] { fs.CreateFolder(dir.file(QStringLiteral("new"))); }), 58);
    EXPECT_EQ(errorNumberOf([&] { fs.CreateFolder(dir.file(QStringLiteral("missing/child"))); }), err::PathNotFound);

    const QString text = dir.file(QStringLiteral("new/report.html"));
    fs.CreateTextFile(text, "first");
    fs.CreateTextFile(text, "second");
    EXPECT_EQ(fs.ReadAll(text), QByteArray("second"));
    EXPECT_EQ(errorNumberOf([&] { fs.CreateTextFile(dir.file(QStringLiteral("missing/a.txt")), "x"); }),
              err::PathNotFound);

    const QString empty = dir.write(QStringLiteral("empty.txt"), QByteArray());
    EXPECT_EQ(errorNumberOf([&] { fs.ReadAll(empty); }), err::InputPastEndOfFile);
    EXPECT_EQ(errorNumberOf([&] { fs.ReadAll(dir.file(QStringLiteral("nope.txt"))); }), err::FileNotFound);
}

// A folder the user may not write and a file they may not read: 70, naming the place.
TEST(FileSystemPermissions, LockedFolderAndUnreadableFileAreDenied)
{
    if (!test::permissionsBind())
        GTEST_SKIP() << test::kPermissionsRunAsUser;
    test::TempDir dir;
    const FileSystem fs;
    const QString locked = dir.mkdir(QStringLiteral("locked"));
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const QString unreadable = dir.write(QStringLiteral("secret.txt"), "s");
    QFile::setPermissions(unreadable, QFileDevice::WriteOwner);

    const struct {
        const char* name;
        std::function<void()> statement;
        QString path;
    } cases[] = {
        {"a folder in a locked folder", [&] { fs.CreateFolder(locked + QStringLiteral("/child")); },
         locked + QStringLiteral("/child")},
        {"a file in a locked folder", [&] { fs.CreateTextFile(locked + QStringLiteral("/a.txt"), "x"); },
         locked + QStringLiteral("/a.txt")},
        {"an unreadable file", [&] { fs.ReadAll(unreadable); }, unreadable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString description;
        EXPECT_EQ(errorNumberOf(c.statement, &description), err::PermissionDenied);
        EXPECT_EQ(description, classicDescription(err::PermissionDenied) + QStringLiteral(": ") + c.path);
    }
    EXPECT_EQ(QDir(locked).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// A folder that may be read but not searched lists its names, yet a look at any of them is
// refused: its listing must not pass them for files.
TEST(FileSystemPermissions, AListedFolderThatMayNotBeSearchedAnswersNothing)
{
    if (!test::permissionsBind())
        GTEST_SKIP() << test::kPermissionsRunAsUser;
    test::TempDir dir;
    dir.write(QStringLiteral("locked/page.htm"), "x");
    const QString locked = dir.file(QStringLiteral("locked"));
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const FileSystem fs;
    // Written in another case, the folder is listed to find it, and then its names.
    const QString written = dir.path() + QStringLiteral("LOCKED/missing.htm");
    EXPECT_FALSE(fs.find(written).isFile);
    const QString page = dir.path() + QStringLiteral("LOCKED/page.htm");
    EXPECT_FALSE(fs.find(page).isFile);
    EXPECT_FALSE(fs.findFromListings(page).isFile);
    EXPECT_EQ(fs.findFromListings(page).hostPath, fs.find(page).hostPath);
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// ReadAll refuses a file over its limit from the size alone (error 7), not one buffer of
// it read, and reads one at the limit whole.
TEST(FileSystem, ReadAllStopsAtTheReadLimit)
{
    test::TempDir dir;
    const QString huge = dir.file(QStringLiteral("huge.ini"));
    {
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(qint64(3) * 1024 * 1024 * 1024));
    }
    const test::BytesRead read;
    EXPECT_EQ(errorNumberOf([&] { FileSystem().ReadAll(huge); }), err::OutOfMemory);
    EXPECT_TRUE(read.lessThan(64 * 1024));

    const QByteArray content = "[Install]\nServerLocation=x\n";
    const QString ini = dir.write(QStringLiteral("QXInstall.ini"), content);
    EXPECT_EQ(FileSystem({}, content.size()).ReadAll(ini), content);
    EXPECT_EQ(errorNumberOf([&] { FileSystem({}, content.size() - 1).ReadAll(ini); }), err::OutOfMemory);
}

TEST(DriveTable, MountedOpticalMediaInMountOrder)
{
    test::TempDir dir;
    const QString mounts = dir.write(QStringLiteral("mounts"),
                                     "/dev/sda1 / ext4 rw,relatime 0 0\n"
                                     "/dev/sr0 /media/cdrom0 iso9660 ro,nosuid 0 0\n"
                                     "tmpfs /run tmpfs rw 0 0\n"
                                     "/dev/sr1 /media/My\\040Disc udf ro 0 0\n"
                                     "/dev/loop0 /mnt/img iso9660 ro 0 0\n");
    const DriveTable table = DriveTable::mountedOpticalMedia(mounts);
    ASSERT_EQ(table.drives().size(), 3);
    const std::vector<std::pair<char, QString>> expected{{'D', QStringLiteral("/media/cdrom0")},
                                                         {'E', QStringLiteral("/media/My Disc")},
                                                         {'F', QStringLiteral("/mnt/img")}};
    for (const auto& [letter, root] : expected) {
        const DriveTable::Drive* drive = table.find(QLatin1Char(letter));
        ASSERT_NE(drive, nullptr) << letter;
        EXPECT_EQ(drive->root, root);
        EXPECT_EQ(drive->type, QStringLiteral("CD-ROM drive"));
    }
    EXPECT_NE(table.find(QLatin1Char('e')), nullptr);
    EXPECT_TRUE(DriveTable::mountedOpticalMedia(dir.file(QStringLiteral("none"))).drives().isEmpty());
}

// The mounts file tells no size: it is read in pieces and no further than the limit, so a
// longer one, or a device that never ends in its place, gives no drive and costs no more
// than the limit; a line longer than any the kernel writes is passed over.
TEST(DriveTable, MountsAreReadInPiecesNoFurtherThanTheLimit)
{
    test::TempDir dir;
    QByteArray manyMounts;
    for (int i = 0; manyMounts.size() < 40 * 1024; ++i)
        manyMounts += "tmpfs /run/user/" + QByteArray::number(i) + " tmpfs rw,nosuid 0 0\n";
    const QByteArray cd = "/dev/sr0 /media/cdrom0 iso9660 ro 0 0\n";
    const struct {
        const char* what;
        QString file;
        qint64 limit;
        bool found;  // D: is the CD
    } cases[] = {
        {"the CD after 40 KB, within the limit", dir.write(QStringLiteral("many"), manyMounts + cd), 64 * 1024, true},
        {"the CD after 40 KB, past the limit", dir.write(QStringLiteral("many"), manyMounts + cd), 32 * 1024, false},
        {"the CD after a line of 200 KB", dir.write(QStringLiteral("long"), QByteArray(200 * 1024, 'x') + "\n" + cd),
         1024 * 1024, true},
        {"a device that never ends", QStringLiteral("/dev/zero"), 1024 * 1024, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const test::BytesRead read;
        const DriveTable table = DriveTable::mountedOpticalMedia(c.file, c.limit);
        EXPECT_EQ(table.find(QLatin1Char('D')) != nullptr, c.found);
        if (c.found) {
            EXPECT_EQ(table.find(QLatin1Char('D'))->root, QStringLiteral("/media/cdrom0"));
        }
        EXPECT_TRUE(read.lessThan(c.limit + 64 * 1024));
    }
}

TEST(SystemDirectory, ConfiguredElseDefaultWithSeparator)
{
    EXPECT_EQ(systemDirectory(QString()), QStringLiteral("/etc/corvane/"));
    EXPECT_EQ(systemDirectory(QStringLiteral("/opt/sys")), QStringLiteral("/opt/sys/"));
    EXPECT_EQ(systemDirectory(QStringLiteral("/opt/sys/")), QStringLiteral("/opt/sys/"));
}

}  // namespace
}  // namespace qx
