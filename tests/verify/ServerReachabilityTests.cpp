// A server folder that cannot be reached is told in one box, naming it and why, before
// anything is walked; the run ends without a report and leaves no report file behind.
#include "VerifyFixture.h"

#include "support/Permissions.h"
#include "verify/VerificationRun.h"

namespace {

// The box that ends every run without a report; expectToldOnce expects it straight after the one
// unreachable-server box and nowhere else.
const QString kTerminated = QStringLiteral("Verification Terminated.");
// Lead sentence of the single box; expectToldOnce appends the folder as shown and then the reason,
// each after a blank line made of two CRLF pairs.
const QString kUnreachable = QStringLiteral("The server folder cannot be reached, so no favourite was verified:");

class ServerReachabilityTest : public CVerifyUserFavTest {
protected:
    // Runs the Verify button's sequence; the texts of its boxes.
    QStringList runAndTell(int& entriesWalked, VerificationRun::Outcome& outcome)
    {
        // One link to a file that exists and one FullLink into the server's Docs folder, so a
        // reachable server yields two walked entries.
        writeFav(QStringLiteral("good.htm"), "x");
        writeToc(linkEntry("Good", "htm", "good.htm") + linkEntry("Start", "FullLink", "Docs\\index.htm"));
        boxes.clear();
        entriesWalked = 0;
        VerificationRun verification(boxes, errMsg);
        // Each walked entry raises PercentDone once, so a count of zero proves the server was
        // checked before the first entry.
        verification.PercentDone = [&](float, bool&) { ++entriesWalked; };
        outcome = verification.run();
        QStringList texts;
        for (const auto& box : boxes.boxes())
            texts << box.text;
        return texts;
    }
    void expectToldOnce(const QString& shown, const QString& why)
    {
        int walked = 0;
        VerificationRun::Outcome outcome;
        const QStringList texts = runAndTell(walked, outcome);
        EXPECT_EQ(texts,
                  (QStringList{kUnreachable + QStringLiteral("\r\n\r\n") + shown + QStringLiteral("\r\n\r\n") + why,
                               kTerminated}));
        EXPECT_EQ(walked, 0);
        EXPECT_FALSE(outcome.produced);
        EXPECT_FALSE(outcome.findings);  // nothing was walked
        // Not even the report skeleton may stay in the report folder.
        EXPECT_EQ(reportFolderFiles(), QStringList());
        // No call to the store's AddBookFileToFav was made.
        EXPECT_TRUE(state->storeCalls.filter(QStringLiteral("AddBookFileToFav")).isEmpty());
    }
};

TEST_F(ServerReachabilityTest, AServerThatCannotBeReachedIsToldOnceBeforeTheWalk)
{
    struct Case {
        const char* name;
        QString server;  // "{tmp}" the scratch folder
        QString shown;
        QString why;
        // Optional; when set, it shapes the folder on disk before the run and receives the path
        // with {tmp} already resolved.
        std::function<void(const QString&)> prepare = {};
    };
    const QString root = tmp.path();
    const Case cases[] = {
        {"missing", QStringLiteral("{tmp}/gone/"), QStringLiteral("{tmp}/gone/"),
         QStringLiteral("No such file or directory")},
        {"a file", QStringLiteral("{tmp}/server.txt"), QStringLiteral("{tmp}/server.txt"),
         QStringLiteral("It is not a folder."), [](const QString& p) { writeAt(p, "x"); }},
        // A mount point whose share is not mounted.
        {"empty", QStringLiteral("{tmp}/mnt/"), QStringLiteral("{tmp}/mnt/"),
         QStringLiteral("The folder is empty: is the share or disc it stands for mounted?"),
         [](const QString& p) { QDir().mkpath(p); }},
        {"a drive with no folder", QStringLiteral("Q:\\Corvane\\QX_Server\\"),
         QStringLiteral("Q:\\Corvane\\QX_Server\\"),
         QStringLiteral("No folder of this machine stands for it (a drive without a folder, a network share or a "
                        "web address).")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // replace works in place, so the case's string is copied first; the drive-letter case
        // holds no placeholder and passes through unchanged.
        const QString folder = QString(c.server).replace(QStringLiteral("{tmp}"), root);
        if (c.prepare)
            c.prepare(folder);
        // The fake suite hands this folder to the run as its current server.
        state->currentServer = folder;
        expectToldOnce(QString(c.shown).replace(QStringLiteral("{tmp}"), root), c.why);
    }
    // The server as it should be: the run walks and files its report.
    state->currentServer = server;
    // Back on the fixture's own server folder, which SetUp gave a style sheet, the same favourites
    // walk both entries and produce a report.
    int walked = 0;
    VerificationRun::Outcome outcome;
    runAndTell(walked, outcome);
    EXPECT_TRUE(outcome.produced) << errMsg.toStdString();
    EXPECT_EQ(walked, 2);
}

class ServerReachabilityPermissionsTest : public ServerReachabilityTest {};

TEST_F(ServerReachabilityPermissionsTest, AServerFolderThatMayNotBeReadIsToldOnce)
{
    if (!qx::test::permissionsBind())
        GTEST_SKIP() << qx::test::kPermissionsRunAsUser;
    // Read permission is taken away while write and search stay, so the folder can be entered but
    // not listed.
    QFile::setPermissions(server, QFile::WriteOwner | QFile::ExeOwner);
    expectToldOnce(server, QStringLiteral("Permission denied"));
    // Restored so the scratch folder can be removed; the EXPECT checks inside do not abort, so
    // this line is reached even when they fail.
    QFile::setPermissions(server, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

}  // namespace
