/*
 * Runs whole verifications over a scratch favourites folder and checks what each run leaves
 * behind: the report entries read back from disk, the titles of the boxes in order, the bad-link
 * count and the percent values raised. For walks that fail or are stopped, it also checks that
 * QX_TOC.xml and the favourites store are untouched. Most tests are tables of cases, each table
 * feeding one parameterised test. The rest cover refused encodings and sizes, empty or absent
 * favourites, the progress arithmetic, stops between and within entries, a throwing handler, the
 * root's name and the 16-bit limits. Tests write their files before calling make(), since
 * construction can already show a box and write the report skeleton.
 */
#include "VerifyFixture.h"
#include "support/Permissions.h"

#include <cstdlib>

namespace {

// Title of the closing box of a run that produced its report; the other three are the titles of
// boxes raised by the walk as a whole, by one book file and by one book's headings.
const QString kFinal = QStringLiteral("User Favorites Verification");
const QString kWalk = QStringLiteral("CVerifyUserFav::VerifyUserFavorites()");
const QString kBook = QStringLiteral("CVerifyUserFav::VerifyBookXmlFile");
const QString kHeadings = QStringLiteral("CVerifyUserFav::VerifyLinkHeadings");

// One row of the main table: the test writes the favourites and files, applies setup, runs a whole
// verification and compares each field below.
struct WalkCase {
    const char* name;
    QByteArray entries;                       // inside QX_Books
    // A path ending in '/' is made as an empty folder; any other path is written with its content.
    QList<QPair<QString, QByteArray>> files;  // relative to the favourites folder
    // What VerifyUserFavorites returns; false when the walk or the filing of its report failed.
    bool result;
    // The report entries on disk after the run, in order; "{fav}" is replaced by the favourites
    // folder before comparing.
    QList<ReportEntry> expected;  // on disk afterwards; "{fav}" in paths
    QStringList titles;           // every box, in order
    int bad;
    // Runs on the fake suite's state before the engine is built, for example to make the creation
    // of a store fail.
    std::function<void(qx::test::FakeSuiteState&)> setup = {};
};

// Setup (H1) holds Install (H2), which holds Disk (H3), and then Update (H2). GuideExample writes
// only setup.htm of these, so only Setup is OK, and its "#s" is dropped from the path that is
// checked.
QByteArray guideHeadings()
{
    using T = CVerifyUserFavTest;
    return T::heading("H1", "Setup", "setup.htm#s",
                      T::heading("H2", "Install", "install.htm", T::heading("H3", "Disk", "disk.htm"))
                          + T::heading("H2", "Update", "update.htm"));
}

class WalkTest : public CVerifyUserFavTest, public ::testing::WithParamInterface<WalkCase> {};

TEST_P(WalkTest, EntriesBoxesAndResult)
{
    const WalkCase& c = GetParam();
    // The favourites file as written, kept to prove that a walk which publishes nothing leaves it
    // byte for byte.
    const QByteArray toc = qx::test::TempDir::read(writeToc(c.entries));
    for (const auto& [path, content] : c.files) {
        if (path.endsWith(QLatin1Char('/')))
            QDir().mkpath(fav + path);
        else
            writeFav(path, content);
    }
    if (c.setup)
        c.setup(*state);

    // Built only after every file is in place, because construction reads the favourites file and
    // writes the report skeleton.
    auto engine = make();
    // The report document already exists after construction, before any walk.
    ASSERT_TRUE(engine->hasReportDocument());
    // run() installs a PercentDone handler that records each value in percents.
    const bool result = run(*engine);

    EXPECT_EQ(result, c.result);
    EXPECT_EQ(boxTitles(), c.titles) << errMsg.toStdString();
    EXPECT_EQ(engine->badLinkCount(), c.bad);

    QList<ReportEntry> expected = c.expected;
    for (auto& e : expected)
        e.path.replace(QStringLiteral("{fav}"), fav);
    EXPECT_EQ(entriesOnDisk(engine->reportXmlPath()), expected);

    // The HTML page exists once the transformation ran, whether or not filing worked.
    const bool transformed =
        c.titles.contains(kFinal) || c.titles.contains(QStringLiteral("CVerifyUserFav::AddVerifReporttoFav"));
    // The page lies beside the report: host() turns backslashes into slashes, then the four
    // characters of ".xml" are chopped and ".html" is added.
    QString html = host(engine->reportXmlPath());
    html.chop(4);
    EXPECT_EQ(QFileInfo::exists(html + QStringLiteral(".html")), transformed);
    if (!transformed) {
        // A failed walk leaves the favourites as they were and publishes nothing.
        EXPECT_EQ(qx::test::TempDir::read(fav + QStringLiteral("QX_TOC.xml")), toc);
        EXPECT_TRUE(state->storeCalls.filter(QStringLiteral("AddBookFileToFav")).isEmpty());
    }
}

// The entry that a link to the existing good.htm produces; its location and name are both the
// link's name.
const ReportEntry good{"Good", "Good", "{fav}good.htm", "OK"};

// The table pins these rules down. A fragment after '#' is dropped from a resolved path, but when
// GetFilepath fails the raw reference stays as it is. A web address or a folder is Bad. Entities
// in names are decoded. A book's own link comes first, then its headings as "Book-->Heading"
// paths. A heading without a type, or a comment among headings, ends that book's headings with one
// box. The reports book gets no entry of its own, matched case-sensitively. A missing Book_Name or
// Book_File, or a comment among entries, ends the whole walk with nothing on disk.
INSTANTIATE_TEST_SUITE_P(
    Verify, WalkTest,
    ::testing::Values(
        WalkCase{"OneGoodLink",
                 CVerifyUserFavTest::linkEntry("Good", "htm", "good.htm#top"),
                 {{"good.htm", "x"}},
                 true,
                 {good},
                 {kFinal},
                 0},
        WalkCase{"MissingTarget",
                 CVerifyUserFavTest::linkEntry("Gone", "htm", "gone.htm"),
                 {},
                 true,
                 {{"Gone", "Gone", "{fav}gone.htm", "Bad"}},
                 {kFinal},
                 1},
        WalkCase{"WebAddressAndFolderAreBad",
                 CVerifyUserFavTest::linkEntry("Web", "htm", "https://example.invalid/a.htm#x")
                     + CVerifyUserFavTest::linkEntry("Folder", "htm", "sub"),
                 {{"sub/", {}}},
                 true,
                 {{"Web", "Web", "https://example.invalid/a.htm", "Bad"}, {"Folder", "Folder", "{fav}sub", "Bad"}},
                 {kFinal},
                 2},
        WalkCase{"MarkupQuotesAndBlanks",
                 CVerifyUserFavTest::linkEntry("A &amp; &lt;B&gt; \"q\" 'r'", "htm", "my docs\\a b.htm#x"),
                 {{"my docs/a b.htm", "x"}},
                 true,
                 {{"A & <B> \"q\" 'r'", "A & <B> \"q\" 'r'", "{fav}my docs/a b.htm", "OK"}},
                 {kFinal},
                 0},
        WalkCase{"FilepathFailureChecksTheRawReference",
                 // Relative to the working folder, which holds no such folder in any case.
                 CVerifyUserFavTest::linkEntry("Full", "FullLink", "Nowhere-4f1c\\a.htm#x"),
                 {},
                 false,
                 {{"Full", "Full", "Nowhere-4f1c/a.htm#x", "Bad"}},
                 {"CVerifyUserFav::GetFilepath", "CVerifyUserFav::AddVerifReporttoFav"},
                 1,
                 [](qx::test::FakeSuiteState& s) { s.failCreate[QStringLiteral("FavoritesStore")] = 429; }},
        WalkCase{"GuideExample",
                 CVerifyUserFavTest::bookEntry("Guide", "Guide.xml"),
                 {{"Guide.xml", CVerifyUserFavTest::bookFile("Guide", "htm", "guide.htm#top", guideHeadings())},
                  {"guide.htm", "x"},
                  {"setup.htm", "x"}},
                 true,
                 {{"Guide", "Guide", "{fav}guide.htm", "OK"},
                  {"Guide-->Setup", "Setup", "{fav}setup.htm", "OK"},
                  {"Guide-->Setup-->Install", "Install", "{fav}install.htm", "Bad"},
                  {"Guide-->Setup-->Install-->Disk", "Disk", "{fav}disk.htm", "Bad"},
                  {"Guide-->Setup-->Update", "Update", "{fav}update.htm", "Bad"}},
                 {kFinal},
                 3},
        WalkCase{"SkippedLevels",
                 CVerifyUserFavTest::bookEntry("G", "G.xml"),
                 {{"G.xml",
                   CVerifyUserFavTest::bookFile(
                       "G", "htm", "g.htm",
                       CVerifyUserFavTest::heading("h1", "Lower", "l.htm",
                                                   CVerifyUserFavTest::heading("H2", "Hidden", "h.htm"))
                           + CVerifyUserFavTest::heading("H2", "Stray", "s.htm") + "<Note>no level</Note>"
                           + CVerifyUserFavTest::heading(
                               "H1", "A", "a.htm",
                               CVerifyUserFavTest::heading("H3", "Early", "e.htm")
                                   + CVerifyUserFavTest::heading(
                                       "H2", "B", "b.htm",
                                       CVerifyUserFavTest::heading("H3", "C", "c.htm",
                                                                   CVerifyUserFavTest::heading("H4", "D", "d.htm")
                                                                       + CVerifyUserFavTest::heading("H3", "E",
                                                                                                     "e.htm")))))}},
                 true,
                 {{"G", "G", "{fav}g.htm", "Bad"},
                  {"G-->A", "A", "{fav}a.htm", "Bad"},
                  {"G-->A-->B", "B", "{fav}b.htm", "Bad"},
                  {"G-->A-->B-->C", "C", "{fav}c.htm", "Bad"}},
                 {kFinal},
                 4},
        WalkCase{"HeadingWithoutTypeEndsTheBooksHeadings",
                 CVerifyUserFavTest::bookEntry("G", "G.xml") + CVerifyUserFavTest::linkEntry("Good", "htm", "good.htm"),
                 {{"G.xml",
                   CVerifyUserFavTest::bookFile("G", "htm", "g.htm",
                                                CVerifyUserFavTest::heading("H1", "A", "good.htm")
                                                    + CVerifyUserFavTest::heading("H1", "B", "b.htm", {}, QByteArray())
                                                    + CVerifyUserFavTest::heading("H1", "C", "c.htm"))},
                  {"good.htm", "x"}},
                 true,
                 {{"G", "G", "{fav}g.htm", "Bad"}, {"G-->A", "A", "{fav}good.htm", "OK"}, good},
                 {kHeadings, kFinal},
                 1},
        WalkCase{"CommentAmongHeadings",
                 CVerifyUserFavTest::bookEntry("G", "G.xml"),
                 {{"G.xml",
                   CVerifyUserFavTest::bookFile("G", "htm", "g.htm",
                                                CVerifyUserFavTest::heading("H1", "A", "a.htm") + "<!-- c -->"
                                                    + CVerifyUserFavTest::heading("H1", "B", "b.htm"))}},
                 true,
                 {{"G", "G", "{fav}g.htm", "Bad"}, {"G-->A", "A", "{fav}a.htm", "Bad"}},
                 {kHeadings, kFinal},
                 2},
        WalkCase{
            "ReportsBookHasNoOwnEntry",
            CVerifyUserFavTest::bookEntry("User Favorites Verification Reports", "R.xml"),
            {{"R.xml",
              CVerifyUserFavTest::bookFile("User Favorites Verification Reports", "htm", "r.htm",
                                           CVerifyUserFavTest::heading("H1", "Old", "Verification_Report\\old.html"))}},
            true,
            {{"User Favorites Verification Reports-->Old", "Old", "{fav}Verification_Report/old.html", "Bad"}},
            {kFinal},
            1},
        WalkCase{"LowerCaseTwinOfTheReportsBookIsReported",
                 CVerifyUserFavTest::bookEntry("user favorites verification reports", "R.xml"),
                 {{"R.xml", CVerifyUserFavTest::bookFile("user favorites verification reports", "htm", "r.htm", {})}},
                 true,
                 {{"user favorites verification reports", "user favorites verification reports", "{fav}r.htm", "Bad"}},
                 {kFinal},
                 1},
        WalkCase{"MissingBookFileWalkGoesOn",
                 CVerifyUserFavTest::bookEntry("Lost", "lost.xml")
                     + CVerifyUserFavTest::linkEntry("Good", "htm", "good.htm"),
                 {{"good.htm", "x"}},
                 true,
                 {good},
                 {kBook, kFinal},
                 0},
        WalkCase{"BadBookFiles",
                 CVerifyUserFavTest::bookEntry("NoType", "a.xml") + CVerifyUserFavTest::bookEntry("Broken", "b.xml")
                     + CVerifyUserFavTest::bookEntry("Empty", "c.xml")
                     + CVerifyUserFavTest::bookEntry("NoBook", "d.xml")
                     + CVerifyUserFavTest::bookEntry("Entities", "e.xml")
                     + CVerifyUserFavTest::linkEntry("Good", "htm", "good.htm"),
                 {{"a.xml",
                   "<Book_Master><Book><Book_Name>NoType</Book_Name><Book_File>x.htm</Book_File></Book>"
                   "<Book_Headings/></Book_Master>"},
                  {"b.xml", "<Book_Master><Book><Book_Name>Broken</Book_Name><Book_File type=\"htm\">x.h"},
                  {"c.xml", ""},
                  {"d.xml", "<Book_Master><Book_Headings/></Book_Master>"},
                  {"e.xml",
                   "<!DOCTYPE Book_Master [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>"
                   "<Book_Master><Book><Book_Name>&b;</Book_Name><Book_File type=\"htm\">x</Book_File></Book>"
                   "<Book_Headings/></Book_Master>"},
                  {"good.htm", "x"}},
                 true,
                 {good},
                 {kBook, kBook, kBook, kBook, kBook, kFinal},
                 0},
        WalkCase{"BookFileUnderAnotherRoot",
                 CVerifyUserFavTest::bookEntry("W", "w.xml"),
                 {{"w.xml",
                   "<Other><Book><Book_Name>W</Book_Name><Book_File type=\"htm\">w.htm</Book_File></Book>"
                   "<Book_Headings/></Other>"},
                  {"w.htm", "x"}},
                 true,
                 {{"W", "W", "{fav}w.htm", "OK"}},
                 {kHeadings, kFinal},
                 0},
        WalkCase{"EntryWithoutBookName",
                 CVerifyUserFavTest::linkEntry("Good", "htm", "good.htm")
                     + "<Book><Book_File type=\"htm\">a.htm</Book_File></Book>",
                 {{"good.htm", "x"}},
                 false,
                 {},
                 {kWalk},
                 0},
        WalkCase{"EntryWithoutBookFile", "<Book><Book_Name>N</Book_Name></Book>", {}, false, {}, {kWalk}, 0},
        WalkCase{"CommentAmongEntries",
                 CVerifyUserFavTest::linkEntry("Good", "htm", "good.htm") + "<!-- note -->"
                     + CVerifyUserFavTest::linkEntry("Other", "htm", "good.htm"),
                 {{"good.htm", "x"}},
                 false,
                 {},
                 {kWalk},
                 0}),
    [](const ::testing::TestParamInfo<WalkCase>& test) { return std::string(test.param.name); });

// A walk that ends with one box whose text carries the classic error number given here.
struct WalkErrorCase {
    const char* name;
    QByteArray entries;
    long number;
};

class WalkError : public CVerifyUserFavTest, public ::testing::WithParamInterface<WalkErrorCase> {};

TEST_P(WalkError, NamesItsCause)
{
    const WalkErrorCase& c = GetParam();
    writeToc(c.entries);
    auto engine = make();
    EXPECT_FALSE(run(*engine));
    // Exactly one box, the walk's failure; no final box follows it.
    ASSERT_EQ(boxes.boxes().size(), 1);
    // The text is a fixed lead, then the number, then its classic description; an entry without
    // Book_Name, for example, gives ObjectVariableNotSet's number and description.
    EXPECT_EQ(boxes.boxes()[0].text,
              QStringLiteral("Error in user favorites verification ") + QString::number(c.number) + QStringLiteral(": ")
                  + qx::classicDescription(c.number));
    EXPECT_EQ(boxes.boxes()[0].icon, qx::BoxIcon::Information);
}

// A Book without Book_Name and a comment as the first entry end the walk under different numbers.
INSTANTIATE_TEST_SUITE_P(CVerifyUserFavTest, WalkError,
                         ::testing::Values(WalkErrorCase{"EntryWithoutBookName",
                                                         CVerifyUserFavTest::linkEntry("Good", "htm", "good.htm")
                                                             + "<Book><Book_File type=\"htm\">a.htm</Book_File></Book>",
                                                         qx::err::ObjectVariableNotSet},
                                           WalkErrorCase{"CommentFirst",
                                                         "<!-- note -->"
                                                             + CVerifyUserFavTest::linkEntry("Good", "htm", "good.htm"),
                                                         qx::err::TypeMismatch}),
                         [](const auto& test) { return std::string(test.param.name); });

struct BrokenFavouritesCase {
    const char* name;
    QByteArray toc;
};

class BrokenFavourites : public CVerifyUserFavTest, public ::testing::WithParamInterface<BrokenFavouritesCase> {};

TEST_P(BrokenFavourites, EndTheWalkAndStayAsTheyWere)
{
    const QByteArray& toc = GetParam().toc;
    writeFav(QStringLiteral("QX_TOC.xml"), toc);
    auto engine = make();
    // Even a truncated or empty file leaves the engine holding a favourites document after
    // construction; the refusal only shows once the walk starts.
    ASSERT_TRUE(engine->hasTocDocument());
    EXPECT_FALSE(run(*engine));
    EXPECT_EQ(boxTitles(), QStringList{kWalk});
    // No percent was raised, so the walk ended before its first entry.
    EXPECT_TRUE(percents.empty());
    EXPECT_EQ(qx::test::TempDir::read(fav + QStringLiteral("QX_TOC.xml")), toc);
}

// Truncated markup, an empty file, a root without QX_Books and a document type given by external
// reference each end the walk with a single walk box.
INSTANTIATE_TEST_SUITE_P(CVerifyUserFavTest, BrokenFavourites,
                         ::testing::Values(BrokenFavouritesCase{"Truncated",
                                                                "<QX_Master><QX_Books><Book><Book_Name>a</Book_Name>"},
                                           BrokenFavouritesCase{"Empty", ""},
                                           BrokenFavouritesCase{"NoQxBooks", "<QX_Master><Books/></QX_Master>"},
                                           BrokenFavouritesCase{"ExternalDocumentType",
                                                                "<?xml version=\"1.0\"?><!DOCTYPE QX_Master SYSTEM "
                                                                "\"file:///etc/passwd\"><QX_Master/>"}),
                         [](const auto& test) { return std::string(test.param.name); });

// A book file that gives no document names itself and the reason in the box; the run
// goes on to its report (the final box).
struct UnreadableBookCase {
    const char* name;
    const char* file;
    QByteArray content;  // null: no file
    // Applied to the written file; a mode without ReadOwner needs permissions that bind, otherwise
    // the case is skipped.
    QFile::Permissions permissions;
    // The ending expected after the file's full path and ": " in the box text.
    QString why;
};

class UnreadableBookFile : public CVerifyUserFavTest, public ::testing::WithParamInterface<UnreadableBookCase> {};

TEST_P(UnreadableBookFile, SaysWhichAndWhy)
{
    const UnreadableBookCase& c = GetParam();
    // Only a written file without read permission depends on permissions binding; the lost and cut
    // cases run everywhere.
    if (!(c.permissions & QFile::ReadOwner) && !c.content.isNull() && !qx::test::permissionsBind())
        GTEST_SKIP() << qx::test::kPermissionsRunAsUser;
    const QString file = QString::fromLatin1(c.file);
    writeToc(bookEntry("Book", c.file));
    if (!c.content.isNull())
        QFile::setPermissions(writeFav(file, c.content), c.permissions);
    auto engine = make();
    EXPECT_TRUE(run(*engine));
    ASSERT_EQ(boxTitles(), QStringList({kBook, kFinal}));
    const QString text = boxes.boxes()[0].text;
    // startsWith is used because the reason may be followed by more text; the prefix is error 91
    // with its description, then the book file's full path.
    EXPECT_TRUE(text.startsWith(QStringLiteral("Error in Verifying Book xml file 91: Object variable or With block "
                                               "variable not set: ")
                                + fav + file + QStringLiteral(": ") + c.why))
        << text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    CVerifyUserFavTest, UnreadableBookFile,
    ::testing::Values(UnreadableBookCase{"Lost", "lost.xml", QByteArray(), {}, QStringLiteral("file not found")},
                      UnreadableBookCase{"Cut", "cut.xml", "<Book_Master><Book>", QFile::ReadOwner | QFile::WriteOwner,
                                         QStringLiteral("line 1: Premature end of data in tag Book line 1")}),
    [](const auto& test) { return std::string(test.param.name); });

// The permission case sits under its own suite name, apart from the cases that run anywhere.
INSTANTIATE_TEST_SUITE_P(CVerifyUserFavPermissions, UnreadableBookFile,
                         ::testing::Values(UnreadableBookCase{"Locked", "locked.xml", "<Book_Master/>",
                                                              QFile::WriteOwner, QStringLiteral("permission denied")}),
                         [](const auto& test) { return std::string(test.param.name); });

// Favourites and book files may use `&nbsp;` and its like; a file that declares anything
// else, or is over the size limit, ends in the box the text gives it (number 91 of a
// file that gives no document), whose description names the file and the reason.
TEST_F(CVerifyUserFavTest, RefusedFavouritesAndBookFilesSayWhy)
{
    writeToc("<!-- a note -->" + linkEntry("Good", "htm", "good.htm"));
    // Replaces the file just written with a favourites file that declares nbsp as a character
    // reference; one book uses the entity and the other book's file declares something else.
    writeFav(QStringLiteral("QX_TOC.xml"),
             "<?xml version=\"1.0\"?>\n<!DOCTYPE QX_Master [<!ENTITY nbsp \"&#160;\">]>\n<QX_Master><QX_Books>"
                 + bookEntry("A&nbsp;Guide", "g.xml") + bookEntry("Defaults", "d.xml") + "</QX_Books></QX_Master>");
    // g.xml declares the same entity, so its name reads back with U+00A0 between the words, the
    // UTF-8 bytes C2 A0 in the expected entry.
    writeFav(QStringLiteral("g.xml"),
             bookFile("A&nbsp;Guide", "htm", "g.htm", {})
                 .replace("<Book_Master>",
                          "<!DOCTYPE Book_Master [<!ENTITY nbsp \"&#160;\">]>"
                          "<Book_Master>"));
    // An attribute-list declaration is refused, so Defaults gets a book box and no entry, while
    // the run goes on to its report.
    writeFav(QStringLiteral("d.xml"),
             bookFile("Defaults", "htm", "d.htm", {})
                 .replace("<Book_Master>",
                          "<!DOCTYPE Book_Master [<!ATTLIST Book xmlns:p CDATA "
                          "\"urn:p\">]><Book_Master>"));
    writeFav(QStringLiteral("g.htm"), "x");
    auto engine = make();
    ASSERT_TRUE(run(*engine));
    EXPECT_EQ(entriesOnDisk(engine->reportXmlPath()),
              QList<ReportEntry>(
                  {{QString::fromUtf8("A\xc2\xa0Guide"), QString::fromUtf8("A\xc2\xa0Guide"), fav + "g.htm", "OK"}}));
    ASSERT_EQ(boxTitles(), QStringList({kBook, kFinal}));
    EXPECT_EQ(boxes.boxes()[0].text,
              QStringLiteral("Error in Verifying Book xml file 91: Object variable or With block variable not set: ")
                  + fav
                  + QStringLiteral("d.xml: declaration not allowed: <!ATTLIST Book xmlns:p ...>; a document may "
                                   "declare only short text entities"));

    // The favourites file over the configured limit.
    qx::suite::factory().readLimits = [] { return qx::ReadLimits{1024}; };
    // With a limit of 1024 bytes, the 1024-character comment alone puts the file over it; the box
    // states the limit in KB.
    writeToc(linkEntry("Good", "htm", "g.htm") + "<!-- " + QByteArray(1024, 'x') + " -->");
    boxes.clear();
    auto refused = make();
    // An oversized favourites file fails the run itself, not just one book.
    EXPECT_FALSE(run(*refused));
    ASSERT_EQ(boxTitles(), QStringList{kWalk});
    EXPECT_EQ(
        boxes.boxes()[0].text,
        QStringLiteral("Error in user favorites verification 91: Object variable or With block variable not set: ")
            + fav + QStringLiteral("QX_TOC.xml: the file is larger than 1 KB, the most that is read"));
}

// A favourites or book file saved in a Windows code page without an encoding declaration
// is no UTF-8: its box says what to do about it, not only where the parser stopped. A
// UTF-8 file that is merely malformed keeps the parser's words.
TEST_F(CVerifyUserFavTest, AnAnsiFileWithoutADeclarationSaysToDeclareItsEncoding)
{
    // String 3010 is the advice; the test only requires that it names a windows-1252 encoding
    // declaration.
    const QString advice = qx::LoadResString(3010);
    ASSERT_TRUE(advice.contains(QLatin1String("encoding=\"windows-1252\"")));
    // The book name carries a byte that is not valid UTF-8 on its own, and the XML declaration is
    // stripped, so no encoding is declared.
    const QByteArray ansiBook =
        bookFile("Guide \x96 Part 1", "htm", "g.htm", {}).replace("<?xml version=\"1.0\"?>\n", "");
    writeFav(QStringLiteral("a.xml"), ansiBook);
    // Valid UTF-8 with </Book> removed: this file is merely malformed, so its box keeps the
    // parser's words without the advice.
    writeFav(QStringLiteral("m.xml"), bookFile("Broken \xE2\x80\x93", "htm", "g.htm", {}).replace("</Book>", ""));
    writeToc(bookEntry("Ansi", "a.xml") + bookEntry("Malformed", "m.xml", "M"));
    auto engine = make();
    ASSERT_TRUE(run(*engine));
    ASSERT_EQ(boxTitles(), QStringList({kBook, kBook, kFinal}));
    EXPECT_EQ(boxes.boxes()[0].text,
              QStringLiteral("Error in Verifying Book xml file 91: Object variable or With block variable not set: ")
                  + fav + QStringLiteral("a.xml: ") + advice);
    EXPECT_FALSE(boxes.boxes()[1].text.contains(advice)) << boxes.boxes()[1].text;

    // The favourites file itself, the same.
    writeFav(QStringLiteral("QX_TOC.xml"),
             "<QX_Master><QX_Books>" + bookEntry("Guide \x96 Part 1", "a.xml") + "</QX_Books></QX_Master>");
    boxes.clear();
    auto ansi = make();
    // The favourites file with the same byte ends the walk itself, and its box ends with the
    // file's path and the advice.
    EXPECT_FALSE(run(*ansi));
    ASSERT_EQ(boxTitles(), QStringList{kWalk});
    EXPECT_TRUE(boxes.boxes()[0].text.endsWith(fav + QStringLiteral("QX_TOC.xml: ") + advice)) << boxes.boxes()[0].text;
}

TEST_F(CVerifyUserFavTest, EmptyFavouritesShow2011AndLeaveTheSkeleton)
{
    const QByteArray toc = qx::test::TempDir::read(writeToc(""));
    auto engine = make();
    // An empty QX_Books is not an error of the walk: its box has the application's own title and
    // an OK button rather than a walk title.
    EXPECT_FALSE(run(*engine));
    ASSERT_EQ(boxes.boxes().size(), 1);
    const auto& box = boxes.boxes()[0];
    EXPECT_EQ(box.text, QStringLiteral("Currently there are no user favorites available to verify. "));
    EXPECT_EQ(box.title, qx::applicationTitle());
    EXPECT_EQ(box.icon, qx::BoxIcon::Exclamation);
    EXPECT_EQ(box.buttons, qx::BoxButtons::Ok);
    EXPECT_TRUE(percents.empty());
    // Only the skeleton written at construction remains in the report folder, named after
    // reportFileName with ".xml".
    EXPECT_EQ(reportFolderFiles(), QStringList{engine->reportFileName() + QStringLiteral(".xml")});
    EXPECT_TRUE(entriesOnDisk(engine->reportXmlPath()).isEmpty());
    EXPECT_EQ(qx::test::TempDir::read(fav + QStringLiteral("QX_TOC.xml")), toc);
}

TEST_F(CVerifyUserFavTest, NoFavouritesFileIsToldOnceAtConstruction)
{
    // With no favourites file, construction alone shows the box; the walk then fails without a
    // second box and makes no report folder.
    auto engine = make();
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].text, qx::LoadResString(2011));
    EXPECT_EQ(boxes.boxes()[0].icon, qx::BoxIcon::Exclamation);
    EXPECT_EQ(boxes.boxes()[0].title, qx::applicationTitle());
    EXPECT_FALSE(engine->hasTocDocument());
    EXPECT_TRUE(engine->tocPath().isEmpty());
    EXPECT_FALSE(run(*engine));
    EXPECT_EQ(boxes.boxes().size(), 1);
    EXPECT_FALSE(QFileInfo::exists(fav + QStringLiteral("Verification_Report")));
    // The fake suite counts creations; SystemInfo was never created.
    EXPECT_EQ(state->created.value(QStringLiteral("SystemInfo")), 0);
}

TEST_F(CVerifyUserFavTest, PercentRisesToOneHundredInSinglePrecision)
{
    // The expected values are written as decimal text and read with strtof, so the comparison is
    // against exact floats; three entries give the nearest floats to a third and two thirds of
    // 100, then exactly 100.
    const struct {
        int entries;
        std::vector<const char*> values;
    } cases[] = {
        {1, {"100"}},
        {3, {"33.333332", "66.666664", "100"}},
        {4, {"25", "50", "75", "100"}},
        {7, {"14.285714", "28.571428", "42.857143", "57.142857", "71.428574", "85.714287", "100"}},
    };
    writeFav(QStringLiteral("good.htm"), "x");
    // Each case writes n links, all to the existing good.htm, and runs a fresh engine with
    // percents cleared.
    for (const auto& c : cases) {
        QByteArray entries;
        for (int i = 0; i < c.entries; ++i)
            entries += linkEntry("L" + QByteArray::number(i), "htm", "good.htm");
        writeToc(entries);
        percents.clear();
        auto engine = make();
        EXPECT_TRUE(run(*engine));
        std::vector<float> expected;
        for (const char* v : c.values)
            expected.push_back(std::strtof(v, nullptr));
        EXPECT_EQ(percents, expected) << c.entries << " entries";
    }
}

TEST_F(CVerifyUserFavTest, CancelAfterTheSecondOfFiveEntriesStopsBeforeAnythingIsWritten)
{
    writeFav(QStringLiteral("good.htm"), "x");
    QByteArray entries;
    // Only the second link, i == 1, points at the missing gone.htm; the other four point at
    // good.htm.
    for (int i = 0; i < 5; ++i)
        entries += linkEntry("L" + QByteArray::number(i), "htm", i == 1 ? "gone.htm" : "good.htm");
    const QByteArray toc = qx::test::TempDir::read(writeToc(entries));
    auto engine = make();
    // The skeleton as construction wrote it, kept to show that a cancelled walk writes nothing
    // into it.
    const QByteArray skeleton = qx::test::TempDir::read(host(engine->reportXmlPath()));
    int events = 0;
    // The stop is asked for at the second PercentDone, after the second entry, whose bad link is
    // already counted.
    engine->PercentDone = [&](float, bool& cancel) { cancel = ++events == 2; };
    EXPECT_FALSE(engine->VerifyUserFavorites());
    EXPECT_EQ(events, 2);
    EXPECT_EQ(engine->badLinkCount(), 1);
    EXPECT_TRUE(boxes.boxes().isEmpty());
    EXPECT_EQ(qx::test::TempDir::read(host(engine->reportXmlPath())), skeleton);
    EXPECT_EQ(reportFolderFiles().size(), 1);
    // No call at all reached the store.
    EXPECT_TRUE(state->storeCalls.isEmpty());
    EXPECT_EQ(qx::test::TempDir::read(fav + QStringLiteral("QX_TOC.xml")), toc);
}

// A book of many headings is one entry: PercentDone comes only after it, so the walk
// hands the caller moments for its events within the book, and a stop asked for then
// ends the walk there. The pace is set to nothing so that every target is such a moment.
class LongBookTest : public CVerifyUserFavTest {
protected:
    // Forty headings; inside this class the name hides the namespace's headings box title.
    static constexpr int kHeadings = 40;

    void SetUp() override
    {
        CVerifyUserFavTest::SetUp();
        QByteArray headings;
        for (int i = 0; i < kHeadings; ++i)
            headings += heading("H1", "H" + QByteArray::number(i), "gone" + QByteArray::number(i) + ".htm");
        // The book's own link is Big.xml itself, which exists and is OK, so every bad link comes
        // from a heading.
        writeFav(QStringLiteral("Big.xml"), bookFile("Big", "xml", "Big.xml", headings));
        // Kept to prove that a stopped walk leaves the favourites file as it was.
        toc = qx::test::TempDir::read(writeToc(bookEntry("Big", "Big.xml")));
        engine = make();
        engine->stillWalkingEvery = std::chrono::milliseconds(0);
    }

    QByteArray toc;
    std::unique_ptr<CVerifyUserFav> engine;
};

TEST_F(LongBookTest, TheCallerHandlesEventsWithinTheBook)
{
    int moments = 0;
    int momentsBeforePercent = -1;
    engine->StillWalking = [&](bool&) { ++moments; };
    // Records how many moments had passed when the single entry's PercentDone came.
    engine->PercentDone = [&](float, bool&) { momentsBeforePercent = moments; };
    EXPECT_TRUE(engine->VerifyUserFavorites());
    // The book's own link and each heading.
    EXPECT_EQ(momentsBeforePercent, kHeadings + 1);
    // All forty headings are Bad and the book's own link is not.
    EXPECT_EQ(engine->badLinkCount(), kHeadings);
}

TEST_F(LongBookTest, AStopAskedForWithinTheBookEndsTheWalkThere)
{
    const QByteArray skeleton = qx::test::TempDir::read(host(engine->reportXmlPath()));
    int moments = 0;
    int percentEvents = 0;
    // The stop is asked for on the tenth StillWalking call.
    engine->StillWalking = [&](bool& cancel) { cancel = ++moments == 10; };
    engine->PercentDone = [&](float, bool&) { ++percentEvents; };
    EXPECT_FALSE(engine->VerifyUserFavorites());
    EXPECT_EQ(moments, 10);
    // The book's own link and eight headings were tested before the stop, nothing after.
    EXPECT_EQ(engine->badLinkCount(), 8);
    // At most one PercentDone, since the book is the only entry.
    EXPECT_LE(percentEvents, 1);
    EXPECT_TRUE(boxes.boxes().isEmpty());
    EXPECT_EQ(qx::test::TempDir::read(host(engine->reportXmlPath())), skeleton);
    EXPECT_TRUE(state->storeCalls.isEmpty());
    EXPECT_EQ(qx::test::TempDir::read(fav + QStringLiteral("QX_TOC.xml")), toc);
}

TEST_F(CVerifyUserFavTest, ErrorFromTheProgressHandlerEndsTheWalkUnder1009)
{
    writeToc(linkEntry("A", "htm", "a.htm") + linkEntry("B", "htm", "b.htm"));
    auto engine = make();
    int events = 0;
    engine->PercentDone = [&](float, bool&) {
        ++events;
        // The handler's error becomes the walk's box under the walk's title with number 1234 and
        // the handler's text; the source string thrown with it does not appear in the box.
        throw qx::Error(1234, QStringLiteral("handler failed"),
                        QStringLiteral("ctlClient::objVerifyFav_PercentDone() "));
    };
    EXPECT_FALSE(engine->VerifyUserFavorites());
    EXPECT_EQ(events, 1);
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("Error in user favorites verification 1234: handler failed"));
    EXPECT_EQ(boxes.boxes()[0].title, kWalk);
    // Nothing reached the report on disk, though the first entry had been tested.
    EXPECT_TRUE(entriesOnDisk(engine->reportXmlPath()).isEmpty());
}

TEST_F(CVerifyUserFavTest, WalkWithoutAHandlerRunsToTheEnd)
{
    writeToc(linkEntry("A", "htm", "a.htm"));
    // make() without run(), so no PercentDone handler is installed; the walk still runs to the end
    // and writes its one entry.
    auto engine = make();
    EXPECT_TRUE(engine->VerifyUserFavorites());
    EXPECT_EQ(entriesOnDisk(engine->reportXmlPath()).size(), 1);
}

}  // namespace

namespace {

TEST_F(CVerifyUserFavTest, WalkStartsFromTheRootWhateverItsName)
{
    // The root is named Favs, not QX_Master; the walk still finds QX_Books under it.
    writeFav(QStringLiteral("QX_TOC.xml"),
             "<Favs><QX_Books>" + linkEntry("Good", "htm", "good.htm") + "</QX_Books></Favs>");
    writeFav(QStringLiteral("good.htm"), "x");
    auto engine = make();
    ASSERT_TRUE(run(*engine));
    EXPECT_EQ(entriesOnDisk(engine->reportXmlPath()), QList<ReportEntry>({{"Good", "Good", fav + "good.htm", "OK"}}));
    // Filing addresses books under QX_Master: the new book is not found to be renamed.
    EXPECT_EQ(boxTitles(), QStringList({"CVerifyUserFav::ChangeReportsNodeName()", kFinal}));
    // That box carries error 91 at the start of its text, and the run still shows its final box.
    EXPECT_TRUE(boxes.boxes()[0].text.startsWith(QStringLiteral("91: ")));
    // The report's target is "@qx@" followed by the report's file name.
    EXPECT_EQ(engine->reportTarget(), QStringLiteral("@qx@") + engine->reportFileName());
}

}  // namespace

namespace {

// Counters and indexes are 16-bit: the 32768th of anything is an overflow, caught where
// the text says.
TEST_F(CVerifyUserFavTest, SixteenBitLimits)
{
    // More entries than an index can count: the walk does not start.
    writeToc(QByteArray("<Book/>").repeated(32768));
    // 32768 is one past 32767, the largest value a signed 16-bit count holds.
    auto tooMany = make();
    EXPECT_FALSE(run(*tooMany));
    EXPECT_EQ(boxTitles(), QStringList{kWalk});
    EXPECT_EQ(boxes.boxes().last().text,
              QStringLiteral("Error in user favorites verification 6: ") + qx::classicDescription(6));
    EXPECT_TRUE(percents.empty());

    // One bad link more than the count can hold ends that book's headings; the run goes on.
    boxes.clear();
    writeToc(bookEntry("Big", "big.xml"));
    // The book's own link and every heading point at the missing gone.htm: the own link makes 1,
    // the first 32766 headings bring the count to 32767, and the next heading overflows.
    writeFav(QStringLiteral("big.xml"),
             bookFile("Big", "htm", "gone.htm", heading("H1", "h", "gone.htm").repeated(32767)));
    auto full = make();
    EXPECT_TRUE(run(*full));
    EXPECT_EQ(full->badLinkCount(), 32767);
    // The overflow shows as one headings box, then the final box; the run's result stays true.
    ASSERT_EQ(boxTitles(), QStringList({kHeadings, kFinal}));
    EXPECT_TRUE(boxes.boxes()[0].text.endsWith(QStringLiteral(" 6: ") + qx::classicDescription(6)));
    // The final box states the count reached before the overflow.
    EXPECT_TRUE(boxes.boxes()[1].text.contains(QStringLiteral("Number of bad links found:32767\r\n")));
    EXPECT_EQ(entriesOnDisk(full->reportXmlPath()).size(), 32767);  // the book's own entry and 32766 headings
}

}  // namespace
