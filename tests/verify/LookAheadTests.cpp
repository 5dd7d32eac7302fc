// Existence tests made ahead of the walk, several at once (as on a share), give the run
// the walk would give testing one target at a time.
#include "VerifyFixture.h"

#include "suite/SuiteFactory.h"
#include "support/LatencyShare.h"
#include "verify/LinkObserver.h"

namespace {

// The threads this process runs now.
int threadCount()
{
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

class LookAheadTest : public CVerifyUserFavTest {
protected:
    // Favourites of every kind of entry: books whose headings mix the reference types,
    // stop half-way or hold a comment; links, missing files, names in another case,
    // the same target twice, a book whose file is gone; books and links interleaved, as
    // the tests ahead run on from one entry into the next.
    void writeFavourites()
    {
        state->completeFilePathPrefix = server;
        QByteArray entries;
        for (int b = 0; b < 3; ++b) {
            const QByteArray id = QByteArray::number(b);
            QByteArray headings;
            for (int h = 0; h < 12; ++h) {
                const QByteArray n = id + "_" + QByteArray::number(h);
                if (h % 4 != 3)
                    writeFav(QStringLiteral("pages/p%1.htm").arg(QString::fromLatin1(n)), "x");
                writeAt(server + QStringLiteral("Docs/s%1.htm").arg(QString::fromLatin1(n)), "x");
                headings += heading("H1", "P" + n, "PAGES\\p" + n + ".htm#top",
                                    heading("H2", "S" + n, "Docs\\s" + n + ".htm", {}, "FullLink")
                                        + (b == 2 && h == 9 ? "<!-- note -->" : "")
                                        + heading("H2", "Again" + n, "pages\\p0_0.htm"));
                if (b == 1 && h == 6)
                    headings += heading("H1", "Untyped", "pages\\p1_1.htm", {}, QByteArray());
            }
            writeFav(QStringLiteral("book%1.xml").arg(b),
                     bookFile("Book " + id, "htm", "pages\\p" + id + "_0.htm", headings));
            entries += bookEntry("Book " + id, "book" + id + ".xml", "B" + id);
            if (b == 1)
                entries += bookEntry("Gone", "gone.xml", "G");
            for (int l = 0; l < 40; ++l) {
                const QByteArray n = id + "_" + QByteArray::number(l);
                entries += linkEntry("Link " + n, l % 2 ? "FullLink" : "htm",
                                     l % 2 ? "Docs\\S" + n + ".HTM" : "pages\\p" + n + ".htm");
            }
        }
        writeFav(QStringLiteral("R.xml"), bookFile("User Favorites Verification Reports", "htm", "r.htm", {}));
        writeToc(entries + bookEntry("User Favorites Verification Reports", "R.xml", "REP"));
    }

    struct Run {
        bool result = false;
        QList<ReportEntry> entries;
        QStringList boxes;
    };
    Run runWith(int inFlight)
    {
        qx::suite::factory().testsInFlight = [inFlight] { return inFlight; };
        boxes.clear();
        now = now.addSecs(60);  // a report of its own
        auto engine = make();
        Run r;
        r.result = run(*engine);
        r.entries = entriesOnDisk(engine->reportXmlPath());
        for (const auto& box : boxes.boxes())
            r.boxes << box.title + QLatin1Char('|') + box.text.section(QStringLiteral("\r\n"), 0, 0);
        return r;
    }
};

TEST_F(LookAheadTest, ARunWithTestsInFlightIsTheRunOfOneTestAtATime)
{
    writeFavourites();
    const Run alone = runWith(1);
    ASSERT_TRUE(alone.result);
    ASSERT_GT(alone.entries.size(), 200);
    int bad = 0;
    for (const ReportEntry& e : alone.entries)
        bad += e.status == QLatin1String("Bad");
    ASSERT_GT(bad, 10);
    ASSERT_TRUE(alone.boxes.join(QLatin1Char('\n')).contains(QLatin1String("gone.xml")))
        << alone.boxes.join(QLatin1Char('\n')).toStdString();
    for (const int inFlight : {2, 16}) {
        SCOPED_TRACE(inFlight);
        const Run together = runWith(inFlight);
        EXPECT_EQ(together.result, alone.result);
        EXPECT_EQ(together.entries, alone.entries);
        EXPECT_EQ(together.boxes, alone.boxes);
    }
}

// The look-ahead takes the favourites apart as the walk does: were it to pass over a kind
// of entry or heading the walk tests, the run would still be right, only slow on a share,
// waiting a round trip for each such target.
TEST_F(LookAheadTest, EveryTargetTheWalkTestsWasQueuedAhead)
{
    writeFavourites();
    for (const int inFlight : {2, 16}) {
        SCOPED_TRACE(inFlight);
        qx::suite::factory().testsInFlight = [inFlight] { return inFlight; };
        now = now.addSecs(60);
        auto engine = make();
        ASSERT_TRUE(run(*engine));
        ASSERT_GT(entriesOnDisk(engine->reportXmlPath()).size(), 200);
        EXPECT_EQ(unqueuedTests(*engine), 0);
    }
}

// What an observer of the walk hears is what the report says, entry for entry, whether
// the walk makes its tests itself or takes them from the look-ahead.
TEST_F(LookAheadTest, LinkObserversHearEachEntryOfTheReport)
{
    struct Recorder : LinkObserver {
        QList<ReportEntry> heard;
        QStringList targets;
        void linkTested(const TestedLink& link) override
        {
            heard.append(
                {link.location, link.name, link.shownPath, link.found ? QStringLiteral("OK") : QStringLiteral("Bad")});
            targets.append(link.target);
        }
    };
    writeFavourites();
    for (const int inFlight : {1, 16}) {
        SCOPED_TRACE(inFlight);
        qx::suite::factory().testsInFlight = [inFlight] { return inFlight; };
        now = now.addSecs(60);
        Recorder recorder;
        auto engine = make();
        engine->addLinkObserver(recorder);
        ASSERT_TRUE(run(*engine));
        EXPECT_EQ(recorder.heard, entriesOnDisk(engine->reportXmlPath()));
        EXPECT_TRUE(recorder.targets.contains(server + QStringLiteral("Docs\\S0_1.HTM")))
            << recorder.targets.mid(0, 8).join(QLatin1Char(' ')).toStdString();
    }
}

// A cancelled run tests nothing more: the tests in flight end with the walk, not while
// "Verification Terminated." is up.
TEST_F(LookAheadTest, CancelStopsAtTheNextEntryWithTestsInFlight)
{
    writeFavourites();
    qx::suite::factory().testsInFlight = [] { return 16; };
    auto engine = make();
    const int threadsBefore = threadCount();
    int threadsWalking = 0;
    int entries = 0;
    engine->PercentDone = [&](float, bool& cancel) {
        threadsWalking = threadCount();
        cancel = ++entries == 5;
    };
    EXPECT_FALSE(engine->VerifyUserFavorites());
    EXPECT_EQ(entries, 5);
    EXPECT_GE(threadsWalking, threadsBefore + 16);
    EXPECT_EQ(threadCount(), threadsBefore) << "tests still in flight after the run ended";
    EXPECT_TRUE(entriesOnDisk(engine->reportXmlPath()).isEmpty());  // the skeleton, nothing filed
    EXPECT_TRUE(state->storeCalls.filter(QStringLiteral("AddBookFileToFav")).isEmpty());
}

// Unless told otherwise, a run makes its tests ahead where the server lies on a share (a
// file system in user space here), and one at a time on a local disk: the same report
// either way.
TEST_F(LookAheadTest, AServerOnAShareIsTestedAheadByDefault)
{
    writeFavourites();
    qx::suite::factory().testsInFlight = nullptr;  // the file system's choice
    const auto runWatched = [&](int& addedThreads) {
        now = now.addSecs(60);  // a report of its own
        auto engine = make();
        const int threadsBefore = threadCount();
        addedThreads = 0;
        engine->PercentDone = [&](float, bool&) {
            addedThreads = std::max(addedThreads, threadCount() - threadsBefore);
        };
        EXPECT_TRUE(engine->VerifyUserFavorites());
        return entriesOnDisk(engine->reportXmlPath());
    };
    int onLocalDisk = 0;
    const QList<ReportEntry> local = runWatched(onLocalDisk);
    // At most the run's own side work (the report filed before read, the moved pages
    // looked for), no thread testing ahead.
    EXPECT_LT(onLocalDisk, 4);

    const qx::test::LatencyShare share(server);
    if (!share.mounted())
        GTEST_SKIP() << share.whyNot().toStdString();
    int onShare = 0;
    const QList<ReportEntry> shared = runWatched(onShare);
    EXPECT_GE(onShare, 8) << "the server on a share was taken for a local disk";
    EXPECT_EQ(shared, local);
}

}  // namespace
