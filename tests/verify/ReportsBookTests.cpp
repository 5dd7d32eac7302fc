// Runs one after another over the suite's own store, as a user's favourites see them:
// what a run leaves behind is what the next run reads.
#include "VerifyFixture.h"

#include "suite/FavoritesLock.h"
#include "suite/IniSuite.h"
#include "support/FileSizeLimit.h"

#include <QProcess>
#include <QSettings>

#include <optional>

namespace {

const QString kReports = QStringLiteral("User Favorites Verification Reports");
const QString kStoreName = QStringLiteral("Verifying User Favorites Link");

class ReportsBookTest : public CVerifyUserFavTest {
protected:
    void SetUp() override
    {
        CVerifyUserFavTest::SetUp();
        QSettings ini(config, QSettings::IniFormat);
        ini.setValue(QStringLiteral("FavoritesFolder/Location"), fav);
        ini.setValue(QStringLiteral("ServerSettings/CurrentServer"), server);
        ini.setValue(QStringLiteral("SettingsStore/ClientPath"), client);
        ini.setValue(QStringLiteral("SystemInfo/UserName"), QStringLiteral("tester"));
        ini.sync();
        scope.reset();
        scope = std::make_unique<qx::suite::ScopedFactory>(qx::suite::iniSuiteFactory(config));
        writeFav(QStringLiteral("good.htm"), "x");
        writeToc(linkEntry("Good", "htm", "good.htm"));
    }

    // One run, a minute after the previous one; its report's entries. The boxes are those
    // of a good run, with the book check's own box first where told.
    QList<ReportEntry> nextRun(bool bookBox = false)
    {
        now = now.addSecs(60);
        boxes.clear();
        auto engine = make();
        EXPECT_TRUE(run(*engine)) << boxTitles().join(QLatin1Char('|')).toStdString();
        QStringList titles{QStringLiteral("User Favorites Verification")};
        if (bookBox)
            titles.prepend(QStringLiteral("CVerifyUserFav::VerifyBookXmlFile"));
        EXPECT_EQ(boxTitles(), titles);
        reportNames << engine->reportFileName();
        return entriesOnDisk(engine->reportXmlPath());
    }

    // The book file of the reports book, as QX_TOC.xml names it.
    QString reportsBookFile() const
    {
        qx::xml::Document toc;
        EXPECT_TRUE(toc.load(fav + QStringLiteral("QX_TOC.xml"), qx::ReadLimits{}));
        const qx::xml::Node file =
            toc.selectSingleNode(QStringLiteral("QX_Master/QX_Books/Book[Book_Name='%1']/Book_File").arg(kReports));
        return file.isNull() ? QString() : fav + file.text();
    }

    // The entries a report should hold: the link, then every report filed before it.
    QList<ReportEntry> expected(qsizetype filed) const
    {
        QList<ReportEntry> entries{
            {QStringLiteral("Good"), QStringLiteral("Good"), fav + QStringLiteral("good.htm"), QStringLiteral("OK")}};
        for (qsizetype i = 0; i < filed; ++i) {
            // The name ends with a blank, which a node's text does not keep.
            const QString& name = reportNames.at(i);
            entries.append({kReports + QStringLiteral("-->") + name.trimmed(), name.trimmed(),
                            fav + QStringLiteral("Verification_Report/") + name + QStringLiteral(".html"),
                            QStringLiteral("OK")});
        }
        return entries;
    }

    QString config = tmp.file(QStringLiteral("Corvane.ini"));
    QStringList reportNames;
};

TEST_F(ReportsBookTest, LaterRunsFileUnderTheReportsBookAndDoNotReportIt)
{
    EXPECT_EQ(nextRun(), expected(0));
    EXPECT_EQ(nextRun(), expected(1));
    EXPECT_EQ(nextRun(), expected(2));
}

// A favourites folder written before the store carried the new name into its book file:
// its very next run reads that book as the reports book (no entry for the book itself,
// the earlier reports under its name), files its report there and brings the book file
// in line, and the runs after it read it so.
TEST_F(ReportsBookTest, BookFileStillCarryingTheStoresNameComesRight)
{
    nextRun();
    const QString bookFile = reportsBookFile();
    ASSERT_FALSE(bookFile.isEmpty());
    QByteArray old = qx::test::TempDir::read(bookFile);
    old.replace(kReports.toUtf8(), kStoreName.toUtf8());
    writeAt(bookFile, old);

    EXPECT_EQ(nextRun(), expected(1));
    qx::xml::Document book;
    ASSERT_TRUE(book.load(bookFile, qx::ReadLimits{}));
    EXPECT_EQ(book.selectSingleNode(QStringLiteral("Book_Master/Book/Book_Name")).text(), kReports);
    EXPECT_EQ(reportsBookFile(), bookFile);
    EXPECT_FALSE(
        book.selectSingleNode(QStringLiteral("Book_Master/Book_Headings/Heading[HFile='Verification_Report\\%1.html']")
                                  .arg(reportNames.last()))
            .isNull());
    EXPECT_EQ(nextRun(), expected(2));
}

// A reports book that lost its acronym or its book file is repaired by the next run,
// which files its report there; the run shows the boxes of any good run.
TEST_F(ReportsBookTest, BrokenReportsBookIsRepairedByTheNextRun)
{
    const struct {
        const char* what;
        std::function<void(const QString& bookFile)> breakIt;
        qsizetype filedBefore;  // reports the repaired book still holds
        bool bookBox;           // the walk tells of the broken book file before the repair
    } cases[] = {
        {"acronym removed",
         [this](const QString&) {
             QByteArray toc = qx::test::TempDir::read(fav + QStringLiteral("QX_TOC.xml"));
             toc.replace("<Book_Acro>QXUB1</Book_Acro>", "");
             writeFav(QStringLiteral("QX_TOC.xml"), toc);
         },
         1, false},
        {"book file removed", [](const QString& file) { QFile::remove(file); }, 0, true},
        {"book file broken", [](const QString& file) { writeAt(file, "<Book_Master><Bo"); }, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(fav).removeRecursively();
        writeFav(QStringLiteral("good.htm"), "x");
        writeToc(linkEntry("Good", "htm", "good.htm"));
        reportNames.clear();

        nextRun();
        const QString bookFile = reportsBookFile();
        c.breakIt(bookFile);
        const QByteArray broken = qx::test::TempDir::read(bookFile);

        nextRun(c.bookBox);
        if (QLatin1String(c.what) == QLatin1String("book file broken")) {
            EXPECT_EQ(qx::test::TempDir::read(bookFile + QStringLiteral(".unreadable")), broken);
        }
        QList<ReportEntry> want = expected(2);
        want.remove(1, 1 - c.filedBefore);
        EXPECT_EQ(nextRun(), want);
        EXPECT_EQ(reportsBookFile(), bookFile);
    }
}

}  // namespace

namespace {

// A run that meets a full disk says so in the box of the save that failed, does not
// offer a report, and leaves the favourites byte for byte: the kernel's file size limit
// fails the writes here, on any machine.
TEST_F(ReportsBookTest, AFullDiskNeverEmptiesTheFavourites)
{
    QByteArray many;
    for (int i = 0; i < 400; ++i)
        many += linkEntry("Link number " + QByteArray::number(i), "htm", "good.htm");
    const QByteArray padding = "<!-- " + QByteArray(300000, 'p') + " -->";
    const struct {
        const char* what;
        QByteArray entries;  // inside QX_Books
        QByteArray prolog;   // before QX_Master
        QString title;       // of the box that tells
        rlim_t room = 64 * 1024;
    } cases[] = {
        // The report grows past the room left: its save fails.
        {"report", many, {}, QStringLiteral("CVerifyUserFav::VerifyUserFavorites()")},
        // The favourites file is larger than the room left: the store cannot add the
        // reports book, and the new book file goes again.
        {"favourites file", linkEntry("Good", "htm", "good.htm"), padding,
         QStringLiteral("CVerifyUserFav::AddVerifReporttoFav")},
        // The same within a write buffer, where only the last flush meets the failure.
        {"small favourites file", linkEntry("Good", "htm", "good.htm"), "<!-- " + QByteArray(5000, 'p') + " -->",
         QStringLiteral("CVerifyUserFav::AddVerifReporttoFav"), 4096},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(fav).removeRecursively();
        writeFav(QStringLiteral("good.htm"), "x");
        QByteArray toc = qx::test::TempDir::read(writeToc(c.entries));
        toc.replace("<QX_Master>", c.prolog + "\n<QX_Master>");
        writeFav(QStringLiteral("QX_TOC.xml"), toc);
        const QStringList before = QDir(fav).entryList(QDir::Files | QDir::Hidden);
        boxes.clear();
        auto engine = make();
        bool result = true;
        {
            const qx::test::FileSizeLimit fullDisk(c.room);
            result = run(*engine);
        }
        EXPECT_FALSE(result);
        ASSERT_EQ(boxes.boxes().size(), 1) << boxTitles().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(boxes.boxes()[0].title, c.title);
        EXPECT_TRUE(boxes.boxes()[0].text.contains(QStringLiteral(" 61: Disk full"))) << boxes.boxes()[0].text;
        EXPECT_EQ(qx::test::TempDir::read(fav + QStringLiteral("QX_TOC.xml")), toc);
        EXPECT_EQ(QDir(fav).entryList(QDir::Files | QDir::Hidden), before);
    }
}

}  // namespace

namespace {

// A process that holds the favourites lock (or, given "--hold-file", a lock file of its
// own) until it is ended.
class LockHolder {
public:
    explicit LockHolder(const QString& folder, const QString& how = QStringLiteral("--hold"))
    {
        process_.start(QStringLiteral(VERIFY_RUN_HELPER), {how, folder});
        held_ = process_.waitForReadyRead(10000) && process_.readAll().startsWith("held");
    }
    ~LockHolder()
    {
        process_.kill();
        process_.waitForFinished(10000);
    }
    bool held() const { return held_; }
    // Ends it as a crash would: no chance to remove its lock file.
    void kill()
    {
        process_.kill();
        process_.waitForFinished(10000);
    }

private:
    QProcess process_;
    bool held_ = false;
};

// Two runs at once on the same favourites, fifty times over, with and without a reports
// book to begin with: every report is filed once, and there is one reports book.
TEST_F(ReportsBookTest, RunsAtTheSameTimeFileEveryReportOnceUnderOneReportsBook)
{
    const auto startRun = [this](QProcess& process, int minute) {
        process.start(QStringLiteral(VERIFY_RUN_HELPER), {config, QString::number(minute)});
    };
    int minute = 0;
    for (int trial = 0; trial < 50; ++trial) {
        SCOPED_TRACE(trial);
        QDir(fav).removeRecursively();
        writeFav(QStringLiteral("good.htm"), "x");
        writeToc(linkEntry("Good", "htm", "good.htm"));
        if (trial % 2 == 1) {
            QProcess first;
            startRun(first, ++minute);
            ASSERT_TRUE(first.waitForFinished(60000));
            ASSERT_EQ(first.exitCode(), 0) << first.readAllStandardError().toStdString();
        }
        QProcess a, b;
        startRun(a, ++minute);
        startRun(b, ++minute);
        ASSERT_TRUE(a.waitForFinished(60000));
        ASSERT_TRUE(b.waitForFinished(60000));
        EXPECT_EQ(a.exitCode(), 0) << a.readAllStandardError().toStdString();
        EXPECT_EQ(b.exitCode(), 0) << b.readAllStandardError().toStdString();

        qx::xml::Document toc;
        ASSERT_TRUE(toc.load(fav + QStringLiteral("QX_TOC.xml"), qx::ReadLimits{}));
        QStringList names;
        for (const qx::xml::Node& book : toc.selectSingleNode(QStringLiteral("QX_Master/QX_Books")).childNodes())
            names << book.childElement(QStringLiteral("Book_Name")).text();
        EXPECT_EQ(names, QStringList({QStringLiteral("Good"), kReports}));

        QStringList filed;
        qx::xml::Document book;
        ASSERT_TRUE(book.load(reportsBookFile(), qx::ReadLimits{}));
        for (const qx::xml::Node& heading :
             book.selectSingleNode(QStringLiteral("Book_Master/Book_Headings")).childNodes())
            filed << heading.childElement(QStringLiteral("HFile")).text();
        filed.sort();
        QStringList written = QDir(fav + QStringLiteral("Verification_Report")).entryList({QStringLiteral("*.html")});
        for (QString& page : written)
            page.prepend(QStringLiteral("Verification_Report\\"));
        EXPECT_EQ(written.size(), trial % 2 == 1 ? 3 : 2);
        EXPECT_EQ(filed, written);
    }
}

// A run that finds the favourites held by another program waits a while, then says so in
// the box of the filing and leaves them as they are.
TEST_F(ReportsBookTest, ASecondRunWaitsThenSaysTheFavouritesAreInUse)
{
    QSettings(config, QSettings::IniFormat).setValue(QStringLiteral("FavoritesFolder/LockWait"), QStringLiteral("0.5"));
    nextRun();
    const QByteArray toc = qx::test::TempDir::read(fav + QStringLiteral("QX_TOC.xml"));
    const QByteArray book = qx::test::TempDir::read(reportsBookFile());
    LockHolder holder(fav);
    ASSERT_TRUE(holder.held());

    boxes.clear();
    auto engine = make();
    EXPECT_FALSE(run(*engine));
    ASSERT_EQ(boxTitles(), QStringList{QStringLiteral("CVerifyUserFav::AddVerifReporttoFav")});
    EXPECT_TRUE(boxes.boxes()[0].text.startsWith(
        QStringLiteral("Error in adding report file to favorite infrastructure 70: The favourites in ")));
    EXPECT_TRUE(boxes.boxes()[0].text.contains(QStringLiteral("are in use by another program")));
    EXPECT_EQ(qx::test::TempDir::read(fav + QStringLiteral("QX_TOC.xml")), toc);
    EXPECT_EQ(qx::test::TempDir::read(reportsBookFile()), book);
}

// A run killed while it held the favourites, or while it took over the lock of such a
// run (QLockFile's helper file beside the lock), does not keep the next run out, and the
// next run clears away what it left. A helper held by a program that lives stays.
TEST_F(ReportsBookTest, ALockLeftByAProgramThatEndedIsTakenOver)
{
    QSettings(config, QSettings::IniFormat).setValue(QStringLiteral("FavoritesFolder/LockWait"), QStringLiteral("0.5"));
    const QString lock = qx::suite::FavoritesLock::lockFileOf(fav);
    const QString helper = lock + QStringLiteral(".rmlock");
    const struct {
        const char* what;
        bool lockLeft;    // by a program that ended
        bool helperLeft;  // by a program that ended
        bool helperHeld;  // by a program that lives
    } cases[] = {
        {"the lock", true, false, false},
        {"the lock and the helper of its takeover", true, true, false},
        {"the helper alone", false, true, false},
        {"a helper held by a program that lives", false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(fav).removeRecursively();
        writeFav(QStringLiteral("good.htm"), "x");
        writeToc(linkEntry("Good", "htm", "good.htm"));
        reportNames.clear();
        if (c.lockLeft) {
            LockHolder holder(fav);
            ASSERT_TRUE(holder.held());
            holder.kill();
        }
        std::optional<LockHolder> live;
        if (c.helperLeft || c.helperHeld) {
            live.emplace(helper, QStringLiteral("--hold-file"));
            ASSERT_TRUE(live->held());
            if (c.helperLeft)
                live.reset();  // killed
        }
        ASSERT_EQ(QFileInfo::exists(lock), c.lockLeft);
        ASSERT_TRUE(QFileInfo::exists(helper) || !(c.helperLeft || c.helperHeld));
        EXPECT_EQ(nextRun(), expected(0));
        EXPECT_EQ(nextRun(), expected(1));
        EXPECT_FALSE(QFileInfo::exists(lock));
        EXPECT_EQ(QFileInfo::exists(helper), c.helperHeld);
    }
}

// A program killed as it made the lock file leaves it empty, without a word of who held
// it: a run takes it over once it has stayed empty a few seconds, and not before, since
// the program that made it a moment ago may be about to write into it.
TEST_F(ReportsBookTest, AnEmptyLockIsTakenOverOnceItHasStayedEmptyAWhile)
{
    QSettings(config, QSettings::IniFormat).setValue(QStringLiteral("FavoritesFolder/LockWait"), QStringLiteral("0.5"));
    const QString lock = qx::suite::FavoritesLock::lockFileOf(fav);
    writeAt(lock, {});
    boxes.clear();
    auto engine = make();
    EXPECT_FALSE(run(*engine));
    ASSERT_EQ(boxTitles(), QStringList{QStringLiteral("CVerifyUserFav::AddVerifReporttoFav")});
    EXPECT_TRUE(boxes.boxes()[0].text.contains(QStringLiteral("are in use by another program")));
    EXPECT_TRUE(QFileInfo::exists(lock));

    QFile file(lock);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-10), QFileDevice::FileModificationTime));
    file.close();
    EXPECT_EQ(nextRun(), expected(0));
    EXPECT_FALSE(QFileInfo::exists(lock));
}

}  // namespace

namespace {

// Links planted in a shared favourites folder never lead a run's writes elsewhere: a link
// at a file's own name is replaced by the file, a folder that leads out takes nothing.
TEST_F(ReportsBookTest, PlantedLinksNeverLeadAWriteOutOfTheFavourites)
{
    const QString outside = tmp.mkdir(QStringLiteral("outside")) + QLatin1Char('/');
    const QString victim = outside + QStringLiteral("victim.xml");
    // A victim that reads as a book or as favourites, so that nothing refuses it early.
    const QByteArray victimText = bookFile("Victim", "htm", "v.htm", {});
    const QString name = QStringLiteral("QX_VerifyReport_5_24_2006_10_31_45 ");  // the first run's report
    const auto plant = [](const QString& link, const QString& target) {
        QFile::remove(link);
        QDir().mkpath(QFileInfo(link).absolutePath());
        ASSERT_TRUE(QFile::link(target, link)) << link.toStdString();
    };
    const struct {
        const char* what;
        std::function<QString()> setUp;   // plants the link; returns the name it stands at
        const char* refusedBy = nullptr;  // the procedure whose box 75 ends the run (none: it files)
    } cases[] = {
        {"report",
         [&] {
             const QString at = fav + QStringLiteral("Verification_Report/") + name + QStringLiteral(".xml");
             plant(at, victim);
             return at;
         }},
        {"page",
         [&] {
             const QString at = fav + QStringLiteral("Verification_Report/") + name + QStringLiteral(".html");
             plant(at, victim);
             return at;
         }},
        {"reports book file",
         [&] {
             nextRun();
             reportNames.clear();
             const QString at = reportsBookFile();
             plant(at, victim);
             return at;
         }},
        {"favourites file",
         [&] {
             const QString at = fav + QStringLiteral("QX_TOC.xml");
             writeAt(outside + QStringLiteral("toc.xml"), qx::test::TempDir::read(at));
             plant(at, outside + QStringLiteral("toc.xml"));
             return at;
         }},
        // The book file, missing behind the link, is made nowhere: the walk reports it
        // as unreadable, then the filing refuses the name.
        {"reports book file under a folder that links out",
         [&] {
             nextRun();
             reportNames.clear();
             const QString at = fav + QStringLiteral("linked");
             plant(at, outside);
             qx::xml::Document toc;
             EXPECT_TRUE(toc.load(fav + QStringLiteral("QX_TOC.xml"), qx::ReadLimits{}));
             qx::xml::Node file = toc.selectSingleNode(
                 QStringLiteral("QX_Master/QX_Books/Book[Book_Name='%1']/Book_File").arg(kReports));
             file.setText(QStringLiteral("linked\\") + file.text());
             toc.save(fav + QStringLiteral("QX_TOC.xml"));
             return at;
         },
         "CVerifyUserFav::AddVerifReporttoFav"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(fav).removeRecursively();
        QDir(outside).removeRecursively();
        QDir().mkpath(outside);
        writeAt(victim, victimText);
        writeFav(QStringLiteral("good.htm"), "x");
        writeToc(linkEntry("Good", "htm", "good.htm"));
        now = QDateTime(QDate(2006, 5, 24), QTime(10, 30, 45));
        const QString at = c.setUp();
        const QByteArray outsideBefore = qx::test::TempDir::read(outside + QStringLiteral("toc.xml"));

        if (c.refusedBy) {
            now = now.addSecs(60);
            boxes.clear();
            auto engine = make();
            EXPECT_FALSE(run(*engine));
            ASSERT_FALSE(boxes.boxes().isEmpty());
            EXPECT_EQ(boxes.boxes().last().title, QString::fromLatin1(c.refusedBy));
            EXPECT_TRUE(boxes.boxes().last().text.contains(QStringLiteral(" 75: "))) << boxes.boxes().last().text;
        } else {
            nextRun();
            const QFileInfo replaced(at);
            EXPECT_FALSE(replaced.isSymLink());
            EXPECT_TRUE(replaced.isFile());
            EXPECT_FALSE(qx::test::TempDir::read(at).contains("Victim"));  // nothing read through the link either
        }
        EXPECT_EQ(qx::test::TempDir::read(victim), victimText);
        EXPECT_EQ(qx::test::TempDir::read(outside + QStringLiteral("toc.xml")), outsideBefore);
        EXPECT_EQ(QDir(outside).entryList(QDir::Files | QDir::Hidden).size(), outsideBefore.isNull() ? 1 : 2);
    }
}

// A report folder that is a link leading out of the favourites takes no report: the run
// says so when it makes the report file, and ends.
TEST_F(ReportsBookTest, AReportFolderLeadingOutOfTheFavouritesTakesNothing)
{
    const QString outside = tmp.mkdir(QStringLiteral("outside"));
    ASSERT_TRUE(QFile::link(outside, fav + QStringLiteral("Verification_Report")));
    boxes.clear();
    auto engine = make();
    EXPECT_FALSE(run(*engine));
    ASSERT_FALSE(boxes.boxes().isEmpty());
    EXPECT_EQ(boxes.boxes()[0].title, QStringLiteral("CVerifyUserFav::CreateReportXmlFile"));
    EXPECT_TRUE(boxes.boxes()[0].text.contains(QStringLiteral(" 75: "))) << boxes.boxes()[0].text;
    EXPECT_TRUE(boxes.boxes()[0].text.contains(QStringLiteral("lies outside the favourites folder")));
    EXPECT_TRUE(QDir(outside).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

}  // namespace

namespace {

// A run killed between the store making the reports book and the rename leaves a book
// under the store's name: the next run finishes that book instead of making a second one.
TEST_F(ReportsBookTest, AReportsBookLeftHalfMadeIsFinishedNotDuplicated)
{
    qx::suite::iniSuiteFactory(config).favoritesStore()->AddNodeToFav(CVerifyUserFav::kFavoritesLink);
    const auto bookNames = [this] {
        qx::xml::Document toc;
        EXPECT_TRUE(toc.load(fav + QStringLiteral("QX_TOC.xml"), qx::ReadLimits{}));
        QStringList names;
        for (const qx::xml::Node& book : toc.selectSingleNode(QStringLiteral("QX_Master/QX_Books")).childNodes())
            names << book.childElement(QStringLiteral("Book_Name")).text();
        return names;
    };
    ASSERT_EQ(bookNames(), QStringList({QStringLiteral("Good"), kStoreName}));

    nextRun();  // its walk still reads the book under the store's name
    EXPECT_EQ(bookNames(), QStringList({QStringLiteral("Good"), kReports}));
    EXPECT_EQ(nextRun(), expected(1));
    EXPECT_EQ(nextRun(), expected(2));
    EXPECT_EQ(bookNames(), QStringList({QStringLiteral("Good"), kReports}));
    EXPECT_EQ(QDir(fav).entryList({QStringLiteral("QXUB*")}, QDir::Files), QStringList{QStringLiteral("QXUB1.xml")});
}

}  // namespace
