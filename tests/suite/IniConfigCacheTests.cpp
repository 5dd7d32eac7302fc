// Values read from the suite's file are reused while the file stays the same: every
// change to it, by a component, by hand or by another process, must still be seen.
#include "suite/IniConfig.h"
#include "suite/IniSuite.h"
#include "suite/SettingsSnapshot.h"

#include "support/TempDir.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>

#include <gtest/gtest.h>

namespace qx::suite {
namespace {

const QString kKey = QStringLiteral("FavoritesFolder/Location");

// Replaces the whole file the way an editor or an installer does.
void writeFile(const QString& path, const QByteArray& text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(text), text.size());
}

void setModified(const QString& path, const QDateTime& time)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
}

TEST(IniConfigCache, EveryKindOfChangeIsSeenByTheNextRead)
{
    test::TempDir dir;
    const QString path = dir.file(QStringLiteral("Corvane.ini"));
    const IniConfig config(path);
    EXPECT_EQ(config.value(kKey), std::nullopt);  // no file yet

    writeFile(path, "[FavoritesFolder]\nLocation=/a/\n");
    EXPECT_EQ(config.value(kKey), QStringLiteral("/a/"));
    EXPECT_EQ(config.value(kKey), QStringLiteral("/a/"));

    // Rewritten in place with a longer text.
    writeFile(path, "[FavoritesFolder]\nLocation=/longer/\n");
    EXPECT_EQ(config.value(kKey), QStringLiteral("/longer/"));

    // Same size, the old modification time put back (a copy that keeps its times).
    const QDateTime old = QDateTime::currentDateTimeUtc().addDays(-3);
    writeFile(path, "[FavoritesFolder]\nLocation=/lonely/\n");
    setModified(path, old);
    EXPECT_EQ(config.value(kKey), QStringLiteral("/lonely/"));
    writeFile(path, "[FavoritesFolder]\nLocation=/lovely/\n");
    setModified(path, old.addSecs(1));
    EXPECT_EQ(config.value(kKey), QStringLiteral("/lovely/"));

    // Replaced by rename, as QSettings and atomic writers do.
    const QString fresh = dir.file(QStringLiteral("fresh.ini"));
    writeFile(fresh, "[FavoritesFolder]\nLocation=/renamed/\n");
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::rename(fresh, path));
    EXPECT_EQ(config.value(kKey), QStringLiteral("/renamed/"));

    // Removed: reads as empty again.
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_EQ(config.value(kKey), std::nullopt);
    EXPECT_EQ(config.favoritesLocation(), config.favoritesLocation());
    EXPECT_FALSE(QFile::exists(path));
}

// The case-blind key search (asked for every "FullLink" target of a run) is cached like
// the values: each search keeps its own answer, and every change is seen.
// Within a snapshot the file is looked at once; what this process writes is still seen at
// once, another program's change once the snapshot ends.
TEST(IniConfigCache, ASnapshotLooksAtTheFileOnce)
{
    test::TempDir dir;
    const QString path = dir.file(QStringLiteral("Corvane.ini"));
    const IniConfig config(path);
    writeFile(path, "[FavoritesFolder]\nLocation=/a/\n");
    {
        const SettingsSnapshot heldStill;
        EXPECT_EQ(config.text(kKey), QStringLiteral("/a/"));
        // Each content of its own size: two writes within a clock tick keep their times.
        writeFile(path, "[FavoritesFolder]\nLocation=/bb/\n");
        EXPECT_EQ(config.text(kKey), QStringLiteral("/a/"));
        config.setValue(kKey, QStringLiteral("/c/"));
        EXPECT_EQ(config.text(kKey), QStringLiteral("/c/"));
        writeFile(path, "[FavoritesFolder]\nLocation=/dddd/\n");
        {
            const SettingsSnapshot inner;  // a span of its own looks again
            EXPECT_EQ(config.text(kKey), QStringLiteral("/dddd/"));
        }
    }
    writeFile(path, "[FavoritesFolder]\nLocation=/eeeee/\n");
    EXPECT_EQ(config.text(kKey), QStringLiteral("/eeeee/"));
}

TEST(IniConfigCache, CaseBlindKeySearchSeesEveryChange)
{
    test::TempDir dir;
    const QString path = dir.file(QStringLiteral("Corvane.ini"));
    const IniConfig config(path);
    const QString registry = QStringLiteral("Registry");
    writeFile(path, "[Registry]\nAbc=1\nXyz=2\n");
    EXPECT_EQ(config.findKeyIgnoringCase(registry, QStringLiteral("abc")), QStringLiteral("Abc"));
    EXPECT_EQ(config.findKeyIgnoringCase(registry, QStringLiteral("XYZ")), QStringLiteral("Xyz"));
    EXPECT_EQ(config.findKeyIgnoringCase(registry, QStringLiteral("none")), std::nullopt);
    EXPECT_EQ(config.findKeyIgnoringCase(QStringLiteral("Other"), QStringLiteral("abc")), std::nullopt);

    // Rewritten by another program with the same size and an old time: the other spelling.
    const QDateTime old = QDateTime::currentDateTimeUtc().addDays(-3);
    setModified(path, old);
    EXPECT_EQ(config.findKeyIgnoringCase(registry, QStringLiteral("abc")), QStringLiteral("Abc"));
    writeFile(path, "[Registry]\nABC=1\nXyz=2\n");
    setModified(path, old.addSecs(1));
    EXPECT_EQ(config.findKeyIgnoringCase(registry, QStringLiteral("abc")), QStringLiteral("ABC"));

    // Written through the configuration itself.
    config.setValues({{QStringLiteral("Registry/none"), QStringLiteral("3")}});
    EXPECT_EQ(config.findKeyIgnoringCase(registry, QStringLiteral("NONE")), QStringLiteral("none"));

    ASSERT_TRUE(QFile::remove(path));
    EXPECT_EQ(config.findKeyIgnoringCase(registry, QStringLiteral("abc")), std::nullopt);
}

// The server in use (asked for every "FullLink" target of a run) is worked out once for
// each version of the file: a change to any of the three values it comes from is seen,
// also one that keeps the file's size and an old time.
TEST(IniConfigCache, ServerInUseFollowsEachValueItComesFrom)
{
    test::TempDir dir;
    const QString path = dir.file(QStringLiteral("Corvane.ini"));
    const SuiteFactory suite = iniSuiteFactory(path);
    const QDateTime old = QDateTime::currentDateTimeUtc().addDays(-3);
    const QByteArray registry = "[Registry]\nHKEY_CURRENT_USER\\Software\\Tervanex\\DXR\\Corvane\\User%20Server=";
    const struct {
        QByteArray userServer;
        QByteArray current;
        QByteArray fallback;
        QString expected;
    } cases[] = {
        {"True_", "/srv/aa/", "/srv/bb/", QStringLiteral("/srv/aa/")},
        {"True_", "/srv/cc/", "/srv/bb/", QStringLiteral("/srv/cc/")},
        {"False", "/srv/cc/", "/srv/bb/", QStringLiteral("/srv/bb/")},
        {"False", "/srv/cc/", "/srv/dd/", QStringLiteral("/srv/dd/")},
        {"True_", "/srv/cc/", "/srv/dd/", QStringLiteral("/srv/cc/")},
    };
    int second = 0;
    for (const auto& c : cases) {
        writeFile(path,
                  registry + c.userServer + "\n[ServerSettings]\nCurrentServer=" + c.current
                      + "\nDefaultServer=" + c.fallback + "\n");
        setModified(path, old.addSecs(++second));
        EXPECT_EQ(suite.serverSettings()->GetQXServer(), c.expected)
            << c.userServer.constData() << " " << c.current.constData() << " " << c.fallback.constData();
        QString reference = QStringLiteral("x");
        EXPECT_EQ(suite.favoritesStore()->GetCompleteFilePath(reference), c.expected + QLatin1Char('x'));
    }
}

TEST(IniConfigCache, WritesOfComponentsAndOtherProcessesAreSeenByNewComponents)
{
    test::TempDir dir;
    const QString path = dir.file(QStringLiteral("Corvane.ini"));
    const SuiteFactory suite = iniSuiteFactory(path);
    QString server = QStringLiteral("/srv/one/");
    suite.serverSettings()->SetQXServer(server, false);
    EXPECT_EQ(suite.serverSettings()->GetQXServer(), server);
    QString reference = QStringLiteral("x");
    EXPECT_EQ(suite.favoritesStore()->GetCompleteFilePath(reference), QStringLiteral("/srv/one/x"));

    // Another component writes through its own object: same size as before.
    server = QStringLiteral("/srv/two/");
    suite.serverSettings()->SetQXServer(server, false);
    EXPECT_EQ(suite.serverSettings()->GetQXServer(), server);
    EXPECT_EQ(suite.favoritesStore()->GetCompleteFilePath(reference), QStringLiteral("/srv/two/x"));

    // Another process rewrites the file (a shell that replaces one value).
    QProcess sed;
    sed.start(QStringLiteral("sed"), {QStringLiteral("-i"), QStringLiteral("s|/srv/two/|/srv/seven/|"), path});
    ASSERT_TRUE(sed.waitForFinished());
    ASSERT_EQ(sed.exitCode(), 0);
    EXPECT_EQ(suite.serverSettings()->GetQXServer(), QStringLiteral("/srv/seven/"));
    EXPECT_EQ(suite.favoritesStore()->GetCompleteFilePath(reference), QStringLiteral("/srv/seven/x"));

    // And a user's own QSettings.
    {
        QSettings s(path, QSettings::IniFormat);
        s.setValue(QStringLiteral("FavoritesFolder/Location"), QStringLiteral("/fav/"));
    }
    EXPECT_EQ(suite.favoritesFolder()->Location(), QStringLiteral("/fav/"));
}

}  // namespace
}  // namespace qx::suite
