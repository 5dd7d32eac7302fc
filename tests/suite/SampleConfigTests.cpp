// The sample suite's configuration is written by the C++ fixtures (test::sampleConfig)
// and by the scripts and shell tests (qx_sample_config of scripts/common.sh): the same
// text, whichever wrote it.
#include "support/SampleConfig.h"
#include "support/TempDir.h"

#include "suite/IniSuite.h"
#include "suite/SuiteFactory.h"

#include <gtest/gtest.h>

#include <QProcess>

namespace {

// Runs qx_sample_config of scripts/common.sh under bash. With -c, the argument after the command
// string becomes $0, so the script path is what gets sourced, and the root and the changes arrive
// as "$@". If bash does not finish within 30 seconds or exits non-zero, the result is "bash
// failed: " followed by its error output, so the comparison fails with that output shown.
QByteArray shellSampleConfig(const QString& root, const QStringList& changes)
{
    QProcess bash;
    bash.start(QStringLiteral("bash"),
               QStringList{QStringLiteral("-c"), QStringLiteral("source \"$0\" && qx_sample_config \"$@\""),
                           QStringLiteral(QX_SOURCE_DIR "/scripts/common.sh"), root}
                   + changes);
    if (!bash.waitForFinished(30000) || bash.exitCode() != 0)
        return "bash failed: " + bash.readAllStandardError();
    return bash.readAllStandardOutput();
}

TEST(SampleConfig, TheScriptsWriteWhatTheFixturesWrite)
{
    // By the case names, a change with "=" sets or adds a key and one without it leaves that key
    // out. The roots cover a blank inside the path and a trailing separator, and one value holds a
    // blank and a second "=".
    const struct {
        const char* name;
        QString root;
        QStringList changes;
    } cases[] = {
        {"the sample as it is", QStringLiteral("/tmp/qx sample"), {}},
        {"a root ending with a separator", QStringLiteral("/tmp/qx/"), {}},
        {"a key changed, added, left out",
         QStringLiteral("/srv/suite"),
         {QStringLiteral("ServerSettings/CurrentServer=/srv/suite/cd/Corvane/QX_Server/Docs/"),
          QStringLiteral("SettingsStore/UseType=Client"), QStringLiteral("System/Directory")}},
        {"a section left out, a new one, values with = and blanks",
         QStringLiteral("/b"),
         {QStringLiteral("DriveRoots/D"), QStringLiteral("DriveTypes/D"), QStringLiteral("DriveRoots/Z=/b"),
          QStringLiteral("SystemInfo/UserName=a = b"),
          QStringLiteral("Registry/HKEY_CURRENT_USER\\Software\\Tervanex\\DXR\\Corvane\\User%20Server=True")}},
    };
    for (const auto& c : cases) {
        // SCOPED_TRACE names the case in any failure, and comparing std::string lets gtest print
        // both texts in full.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shellSampleConfig(c.root, c.changes).toStdString(),
                  qx::test::sampleConfig(c.root, c.changes).toStdString());
    }
}

// What the configuration says of the sample as the suite reads it.
TEST(SampleConfig, TheSuiteReadsTheSampleCopyAtItsRoot)
{
    const qx::test::TempDir dir;
    // The sample is rooted at the temporary folder itself, so each path the suite reports below
    // should fall under dir.
    const QString ini = dir.write(QStringLiteral("Corvane.ini"),
                                  qx::test::sampleConfig(dir.path(), {QStringLiteral("System/Directory")}));
    qx::suite::SuiteFactory suite = qx::suite::iniSuiteFactory(ini);
    EXPECT_EQ(suite.serverSettings()->GetQXServer(), dir.file(QStringLiteral("server/")));
    EXPECT_EQ(suite.favoritesFolder()->Location(), dir.file(QStringLiteral("favorites/")));
    EXPECT_EQ(suite.settingsStore()->ClientPath(), dir.file(QStringLiteral("client/")));
    const qx::DriveTable drives = suite.driveTable();
    const qx::DriveTable::Drive* cd = drives.find(QLatin1Char('D'));
    // ASSERT stops the test here, so cd is never dereferenced when drive D is absent.
    ASSERT_NE(cd, nullptr);
    EXPECT_EQ(cd->root, dir.file(QStringLiteral("cd")));
    EXPECT_EQ(cd->type, QStringLiteral("CD-ROM drive"));
    EXPECT_TRUE(suite.systemDirectory().isEmpty());  // left out: the platform's folder
}

}  // namespace
