// A run killed outright (SIGKILL, as `kill -9` does) at one of its file-system calls: in
// the middle of a save's writes, before its sync, before the new file takes its name,
// between its hidden name and the final one, while the favourites are locked. Right
// after the kill the favourites are as they were; the next run goes through, and once it
// has, nothing hidden is left (no temporary, no lock, no lock helper), and of the killed
// run no more than its own report files, which it had not filed yet. On a file system
// with unnamed files and on one without.
#include "FaultFixture.h"

namespace qx::test {
namespace {

class KilledRunTest : public FaultFixture {
protected:
    void killAtEveryMoment(const QString& start)
    {
        copyTree(start, root);
        const RunResult clean = verify();
        ASSERT_EQ(clean.exitCode, 0) << clean.errors.toStdString();
        const QByteArray page = pageOf(clean);
        int kills = 0;
        for (const char* kind : {"write", "fsync", "linkat", "rename", "flock", "unlink"}) {
            const auto count = clean.counts.find(QLatin1String(kind));
            if (count == clean.counts.end())
                continue;
            for (const long at : places(count->second)) {
                SCOPED_TRACE(std::string("killed at ") + kind + " number " + std::to_string(at) + " of "
                             + std::to_string(count->second));
                copyTree(start, root);
                const Before was = before();
                const RunResult killed = verify(QLatin1String(kind), at, true);
                if (!killed.struck)
                    continue;  // this run made fewer such calls than the clean one
                ++kills;
                EXPECT_TRUE(killed.killed);
                expectFavouritesKept(was);

                const QStringList reportsBefore = QDir(reports()).entryList(QDir::Files);
                const RunResult next = verify();
                EXPECT_EQ(next.exitCode, 0) << next.errors.toStdString();
                expectFavouritesKept(was);
                expectNothingHidden();
                expectOutcomeSound(was, next, page, false);

                // Every report file is filed, or is one of the killed run's, as it left it.
                const QStringList filed = filedPages();
                for (const QString& file : QDir(reports()).entryList(QDir::Files)) {
                    const QString pageName = QFileInfo(file).completeBaseName() + QStringLiteral(".html");
                    if (filed.contains(pageName))
                        continue;
                    EXPECT_TRUE(reportsBefore.contains(file) && !was.reportFiles.contains(file))
                        << file.toStdString() << " is neither filed nor the killed run's";
                }
                if (HasFailure())
                    return;
            }
        }
        EXPECT_GE(kills, 10);
    }
};

TEST_F(KilledRunTest, AFirstRunKilledAnywhereLeavesNothingTheNextRunDoesNotClearAway)
{
    killAtEveryMoment(shipped);
}

TEST_F(KilledRunTest, ALaterRunKilledAnywhereLeavesNothingTheNextRunDoesNotClearAway)
{
    copyTree(shipped, root);
    ASSERT_EQ(verify().exitCode, 0);
    const QString later = scratch.file(QStringLiteral("later/"));
    copyTree(root, later);
    killAtEveryMoment(later);
}

// Where the file system takes no unnamed file, every save writes under a hidden name from
// the start, and a run killed in the middle leaves it: the next run's saves clear them.
TEST_F(KilledRunTest, ARunKilledAnywhereOnAFileSystemWithoutUnnamedFilesLeavesNothingTheNextRunDoesNotClearAway)
{
    withoutUnnamedFiles = true;
    killAtEveryMoment(shipped);
}

}  // namespace
}  // namespace qx::test
