// Whole verifications of the sample suite, as `qx-admin verify` runs them, with one
// file-system call failing (or the program killed at it) at a time: every kind of call the
// run makes on the suite's files, at every place it reaches or a sample of them
// (IoFaultShim.c, preloaded, does the striking). After each run, whatever it says:
//
//  - the favourites file and every book file it names still parse, and no book and no
//    heading is lost;
//  - a run that exits with 0 has its report and page whole (the page is the clean run's,
//    its date and time aside) and filed under the reports book;
//  - a run that does not says so in a box and leaves no report files;
//  - nothing hidden is left in the favourites (no temporary, no lock);
//  - the settings file still holds every value it held.
//
// Once on the sample as shipped (the run that makes the reports book) and once after a
// clean run (a run that adds to it). QX_FAULT_SAMPLES sets how many places of a kind are
// struck (default 8, spread over the run; 0: every one).
#include "FaultFixture.h"

namespace qx::test {
namespace {

class FaultInjectionTest : public FaultFixture {
protected:
    static int summaryCount(const RunResult& run, const char* key)
    {
        return run.summary.value(QLatin1String(key)).toInt(-1);
    }

    // Gives the report a run filed the name of one filed years ago: its files and the
    // reports book's heading that names them.
    void backdate(const RunResult& run) const
    {
        const QFileInfo xml(
            run.summary.value(QLatin1String("report")).toObject().value(QLatin1String("xml")).toString());
        const QByteArray name = xml.completeBaseName().toUtf8();
        const QByteArray earlier = "QX_VerifyReport_1_2_2001_09_15_";
        ASSERT_FALSE(name.isEmpty());
        ASSERT_NE(name, earlier);
        for (const char* extension : {".xml", ".html"}) {
            ASSERT_TRUE(QFile::rename(reports() + QFile::decodeName(name + extension),
                                      reports() + QFile::decodeName(earlier + extension)));
        }
        int books = 0;
        for (const QString& file : QDir(favorites()).entryList({QStringLiteral("*.xml")}, QDir::Files)) {
            QByteArray content = TempDir::read(favorites() + file);
            if (file == QLatin1String("QX_TOC.xml") || !content.contains(name))
                continue;
            QFile out(favorites() + file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(content.replace(name, earlier));
            ++books;
        }
        ASSERT_EQ(books, 1);
        ASSERT_TRUE(filedPages().contains(QString::fromLatin1(earlier + ".html")));
    }

    // Every kind at its places, on a copy of `start` each time.
    void strikeEveryKind(const QString& start)
    {
        copyTree(start, root);
        const Before was = before();
        const RunResult clean = verify();
        ASSERT_EQ(clean.exitCode, 0) << clean.errors.toStdString();
        const QByteArray page = pageOf(clean);
        for (const QString& kind : kKinds) {
            const auto count = clean.counts.find(kind);
            if (count == clean.counts.end())
                continue;
            for (const long at : places(count->second)) {
                SCOPED_TRACE(
                    QStringLiteral("%1 number %2 of %3 fails").arg(kind).arg(at).arg(count->second).toStdString());
                copyTree(start, root);
                const RunResult run = verify(kind, at);
                expectFavouritesKept(was);
                // A target whose existence test fails is one the user cannot reach
                // either: the run reports it bad, and its page has one bad link more.
                const bool targetStruck = kind == QLatin1String("stat")
                    && summaryCount(run, "targets") == summaryCount(clean, "targets")
                    && summaryCount(run, "bad") == summaryCount(clean, "bad") + 1;
                expectOutcomeSound(was, run, page, !targetStruck);
                if (kind == QLatin1String("unlink")) {
                    // The file whose removal failed stays (the lock file, say), as one a
                    // killed run leaves: the next run clears it away.
                    ASSERT_EQ(verify().exitCode, 0);
                }
                expectNothingHidden();
                if (HasFailure())
                    return;  // the first broken run says enough
            }
        }
    }
};

TEST_F(FaultInjectionTest, AFirstRunStaysSoundWhicheverCallFails)
{
    strikeEveryKind(shipped);
}

TEST_F(FaultInjectionTest, ALaterRunStaysSoundWhicheverCallFails)
{
    copyTree(shipped, root);
    const RunResult first = verify();
    ASSERT_EQ(first.exitCode, 0) << first.errors.toStdString();
    // Filed on an earlier day: the report of a run made now has a name of its own, so a
    // run that lost the reports book and started a new one cannot pass for one that kept it.
    backdate(first);
    const QString later = scratch.file(QStringLiteral("later/"));
    copyTree(root, later);
    strikeEveryKind(later);
}

// Storing a server choice rewrites the settings file: a look at it that fails must not
// be taken for a file that is not there, which would write the new values alone.
TEST_F(FaultInjectionTest, StoringAServerChoiceKeepsEverySettingWhicheverLookFails)
{
    copyTree(shipped, root);
    const Before was = before();
    command = {QStringLiteral("server"), QStringLiteral("default")};
    const RunResult clean = verify();
    ASSERT_EQ(clean.exitCode, 0) << clean.errors.toStdString();
    for (long at = 1; at <= clean.counts.at(QStringLiteral("stat")); ++at) {
        SCOPED_TRACE(QStringLiteral("stat number %1 fails").arg(at).toStdString());
        copyTree(shipped, root);
        const RunResult run = verify(QStringLiteral("stat"), at);
        EXPECT_TRUE(run.exitCode == 0 || run.exitCode == 1) << run.exitCode << run.errors.toStdString();
        expectFavouritesKept(was);
        if (HasFailure())
            return;
    }
}

}  // namespace
}  // namespace qx::test
