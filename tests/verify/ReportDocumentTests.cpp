/*
 * Tests of the verification report's skeleton: how AppendBackSlash joins a folder path, how the
 * report's file name is built from the clock and the regional date and time formats, and what the
 * new XML file holds on disk. Each test writes a favourites file, builds an engine through the
 * fixture, and reads the results back from the scratch folder. It also checks the message boxes
 * the fixture collects. Other cases cover a report folder that already exists, one that cannot be
 * made, a report file that cannot be created, and an earlier report of the same name, which a run
 * that does not finish leaves as it was and a finished run replaces.
 */
#include "VerifyFixture.h"

namespace {

TEST_F(CVerifyUserFavTest, AppendBackSlashAddsOneBackslashUnlessThePathEndsInASeparator)
{
    // Only the last character decides: a forward slash counts as a separator just as a backslash
    // does, so "/tmp/x/" comes back unchanged, and an empty string becomes a lone backslash.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"", "\\"},
        {"a", "a\\"},
        {"C:\\x\\", "C:\\x\\"},
        {"/tmp/x/", "/tmp/x/"},
        {"/tmp/x", "/tmp/x\\"},
        {"Verification_Report", "Verification_Report\\"},
    };
    auto engine = bare();
    for (const auto& c : cases)
        EXPECT_EQ(AppendBackSlash(*engine, QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
    // None of the cases may raise a message box.
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_F(CVerifyUserFavTest, ReportNameFollowsTheRegionalDateAndTimeTexts)
{
    const struct {
        QLocale locale;
        QTime time;
        const char* name;
    } cases[] = {
        // 12-hour: the designator is the dropped pair, the blank before it stays.
        {QLocale(QLocale::English, QLocale::UnitedStates), QTime(10, 30, 45), "QX_VerifyReport_5_24_2006_10_30_45 "},
        {QLocale(QLocale::English, QLocale::UnitedStates), QTime(14, 30, 45), "QX_VerifyReport_5_24_2006_2_30_45 "},
        // 24-hour: the seconds are the dropped pair.
        {QLocale(QLocale::German, QLocale::Germany), QTime(14, 30, 45), "QX_VerifyReport_24.05.2006_14_30_"},
        // Other date separators stay as they are.
        {QLocale(QLocale::Dutch, QLocale::Netherlands), QTime(9, 5, 7), "QX_VerifyReport_24-05-2006_09_05_"},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), QTime(23, 59, 59), "QX_VerifyReport_24_05_2006_23_59_"},
        // A long time format that brackets its zone ("H:mm:ss (t)") still loses its
        // seconds, not the brackets.
        {QLocale(QLocale::Catalan, QLocale::Spain), QTime(23, 22, 33), "QX_VerifyReport_24_5_2006_23_22_"},
        {QLocale(QLocale::Persian, QLocale::Iran), QTime(23, 22, 33),
         "QX_VerifyReport_\u06f2\u06f0\u06f0\u06f6_\u06f5_\u06f2\u06f4_\u06f2\u06f3_\u06f2\u06f2_"},
    };
    // A favourites file with one link is written once, and each case builds a new engine after
    // setting the locale and clock, so the name reflects the values just set.
    writeToc(linkEntry("a", "htm", "a.htm"));
    for (const auto& c : cases) {
        regional.locale = c.locale;
        // The date stays fixed, so only the locale and time change the name. For example, US
        // English at 14:30:45 gives "2_30_45 ", because the trailing "PM" pair is dropped and the
        // blank before it stays.
        now = QDateTime(QDate(2006, 5, 24), c.time);
        auto engine = make();
        const QString name = QString::fromUtf8(c.name);
        EXPECT_EQ(engine->reportFileName(), name);
        // The engine joins the folder with a backslash, while the check on disk below uses a
        // forward slash to find the same file on the host.
        EXPECT_EQ(engine->reportXmlPath(),
                  fav + QStringLiteral("Verification_Report\\") + name + QStringLiteral(".xml"));
        EXPECT_TRUE(QFileInfo::exists(fav + QStringLiteral("Verification_Report/") + name + QStringLiteral(".xml")))
            << c.name;
    }
    // On failure, the titles of any boxes raised are printed.
    EXPECT_TRUE(boxes.boxes().isEmpty()) << boxTitles().join(QLatin1Char(',')).toStdString();
}

TEST_F(CVerifyUserFavTest, SkeletonReadsBackWithTheHeadingFilledInAndNoLinks)
{
    const struct {
        const char* user;
        const char* location;  // the favourites location, relative to the scratch folder
    } cases[] = {
        {"tester", "fav/"},
        {"A & <B> \"quoted\" 'single'", "fav/"},
        {"", "fav/"},
        {"x", "fav\\"},  // a location ending in a backslash joins the same way
    };
    writeToc(linkEntry("a", "htm", "a.htm"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user);
        // The user name and location are set on the fixture's state before make(), so each engine
        // picks up the case's values.
        state->userName = QString::fromUtf8(c.user);
        state->location = tmp.path() + QString::fromUtf8(c.location);
        auto engine = make();
        ASSERT_TRUE(engine->hasReportDocument());
        EXPECT_TRUE(engine->reportXmlPath().endsWith(QStringLiteral("Verification_Report\\") + engine->reportFileName()
                                                     + QStringLiteral(".xml")));
        // The separator goes after the folder name, never a second one before it.
        EXPECT_FALSE(engine->reportXmlPath().contains(QStringLiteral("\\\\Verification_Report")));
        // A location ending in "/" must not gain a backslash before the folder name either.
        EXPECT_FALSE(engine->reportXmlPath().contains(QStringLiteral("/\\Verification_Report")));

        const QByteArray bytes = qx::test::TempDir::read(host(engine->reportXmlPath()));
        // The declaration ends in CR LF and the root element follows it at once.
        EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\"?>\r\n<QX_VerifyReport>")) << bytes.left(40).toStdString();

        qx::xml::Document doc;
        ASSERT_TRUE(doc.load(host(engine->reportXmlPath()), qx::ReadLimits{}));
        const qx::xml::Node root = doc.documentElement();
        ASSERT_EQ(root.nodeName(), QStringLiteral("QX_VerifyReport"));
        QStringList top;
        for (const auto& n : root.childNodes())
            top << n.nodeName();
        EXPECT_EQ(top, QStringList({"QX_ReportHeading", "QX_ReportLinks"}));
        QStringList names, texts;
        for (const auto& n : root.childElement(QStringLiteral("QX_ReportHeading")).childNodes()) {
            names << n.nodeName();
            texts << n.text();
        }
        EXPECT_EQ(names,
                  QStringList({"QX_ReportName", "QX_UserName", "QX_ReportDate", "QX_ReportTime", "QX_Date_Migration",
                               "QX_Categories"}));
        // The date and time texts come from the fixture's default clock and locale: 24 May 2006 at
        // 10:30:45 in US format. The migration and categories nodes start empty.
        EXPECT_EQ(texts,
                  QStringList({"User Favorites Verification Report", QString::fromUtf8(c.user), "5/24/2006",
                               "10:30:45 AM", "", ""}));
        EXPECT_TRUE(root.childElement(QStringLiteral("QX_ReportLinks")).childNodes().isEmpty());
        // The quoted user name carries "<B>", which would appear raw if values were written
        // unescaped.
        EXPECT_FALSE(bytes.contains("<B>"));  // markup in values is escaped
    }
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_F(CVerifyUserFavTest, ExistingReportFolderIsUsedAsItIs)
{
    writeToc(linkEntry("a", "htm", "a.htm"));
    // An older report already sits in the folder, so the new report lands beside it and the folder
    // holds two files.
    writeFav(QStringLiteral("Verification_Report/older.xml"), "<old/>");
    auto engine = make();
    EXPECT_TRUE(engine->hasReportDocument());
    EXPECT_EQ(reportFolderFiles().size(), 2);
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_F(CVerifyUserFavTest, ReportFolderThatCannotBeMadeIsReportedAndTheRunEndsQuietly)
{
    const QByteArray toc = qx::test::TempDir::read(writeToc(linkEntry("a", "htm", "a.htm")));
    // A plain file at the folder's name keeps the folder from being made.
    writeFav(QStringLiteral("Verification_Report"), "a file where the folder belongs");
    auto engine = make();
    ASSERT_EQ(boxes.boxes().size(), 1);
    const auto& box = boxes.boxes().first();
    EXPECT_EQ(box.title, QStringLiteral("CVerifyUserFav::CheckReportXmlFile"));
    EXPECT_EQ(box.text,
              QStringLiteral("Error in preparing the verification report: File already exists: ") + fav
                  + QStringLiteral("Verification_Report"));
    EXPECT_EQ(box.icon, qx::BoxIcon::Information);
    EXPECT_FALSE(engine->hasReportDocument());
    EXPECT_TRUE(engine->reportXmlPath().isEmpty());

    // The run fails without raising a second box or reporting any progress, and the favourites
    // file stays byte for byte as it was.
    EXPECT_FALSE(run(*engine));
    EXPECT_EQ(boxes.boxes().size(), 1);  // no second box
    EXPECT_TRUE(percents.empty());
    EXPECT_EQ(qx::test::TempDir::read(fav + QStringLiteral("QX_TOC.xml")), toc);
}

TEST_F(CVerifyUserFavTest, ReportFileThatCannotBeWrittenIsReportedUnder1008)
{
    writeToc(linkEntry("a", "htm", "a.htm"));
    // Making the "SystemInfo" object fails, and the box text gives resource string 1008 followed
    // by code 429.
    state->failCreate[QStringLiteral("SystemInfo")] = qx::err::CannotCreateObject;
    auto engine = make();
    ASSERT_GE(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes().first().title, QStringLiteral("CVerifyUserFav::CreateReportXmlFile"));
    EXPECT_TRUE(boxes.boxes().first().text.startsWith(qx::LoadResString(1008) + QStringLiteral(" 429: ")));
    EXPECT_TRUE(engine->reportXmlPath().isEmpty());
    EXPECT_TRUE(reportFolderFiles().isEmpty());
    // The walk then finds a report without a root element.
    boxes.clear();
    EXPECT_FALSE(run(*engine));
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes().first().title, QStringLiteral("CVerifyUserFav::VerifyUserFavorites()"));
}

}  // namespace

namespace {

// Runs within the same minute share the report's name (within the same second where the
// time is written with AM or PM, whose last two letters the name drops instead). One that does not finish
// (cancelled, or ended before its walk) leaves the earlier complete report as it was; one
// that finishes replaces it with its own entries only.
TEST_F(CVerifyUserFavTest, ARunThatDoesNotFinishLeavesAnEarlierReportOfTheSameName)
{
    // One link's target exists and the other's does not, so the report holds two entries.
    writeToc(linkEntry("Good", "htm", "good.htm") + linkEntry("Gone", "htm", "gone.htm"));
    writeFav(QStringLiteral("good.htm"), "x");
    auto first = make();
    ASSERT_TRUE(run(*first));
    const QString report = host(first->reportXmlPath());
    // The first engine is dropped before its report is read and kept as the reference for the
    // later comparisons.
    first.reset();
    const QByteArray complete = qx::test::TempDir::read(report);
    ASSERT_EQ(entriesOnDisk(report).size(), 2);

    {
        auto cancelled = make();
        // The callback asks to cancel at the first progress call, so the walk stops and the call
        // returns false.
        cancelled->PercentDone = [](float, bool& cancel) { cancel = true; };
        EXPECT_FALSE(cancelled->VerifyUserFavorites());
    }
    EXPECT_EQ(qx::test::TempDir::read(report), complete);
    // An engine that is made and dropped without ever running.
    make().reset();  // ended before its walk
    EXPECT_EQ(qx::test::TempDir::read(report), complete);

    // The clock is unchanged, so this run's report has the same name. The new user name tells its
    // heading apart from the earlier one.
    state->userName = QStringLiteral("second");
    auto finished = make();
    ASSERT_TRUE(run(*finished));
    // Still two entries, not four: the finished run replaced the report instead of adding to it.
    EXPECT_EQ(entriesOnDisk(report).size(), 2);
    qx::xml::Document doc;
    ASSERT_TRUE(doc.load(report, qx::ReadLimits{}));
    EXPECT_EQ(doc.selectSingleNode(QStringLiteral("QX_VerifyReport/QX_ReportHeading/QX_UserName")).text(),
              QStringLiteral("second"));
}

}  // namespace
