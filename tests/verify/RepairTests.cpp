// A reorganised server: the report shows each bad link's likely new home, a repair points
// the favourites there changing nothing else in their files, and undo gives them back.
#include "VerifyFixture.h"

#include "platform/files/FileSetChange.h"
#include "verify/VerificationRun.h"
#include "verify/repair/FavoritesFileEdit.h"
#include "verify/repair/FavoritesRepair.h"
#include "verify/repair/ReferenceRewrite.h"

#include <QStringEncoder>

using qx::repair::FavoritesFileEdit;
using qx::repair::FavoritesRepair;
using qx::repair::ReferenceRewrite;

namespace {

struct RewriteCase {
    const char* what;
    const char* reference;
    const char* oldPath;
    const char* newPath;
    const char* expected;  // nullptr: not rewritable
};

// Google Test looks up this overload by argument type to print a parameter in failure messages, so
// a failing row is shown by its name rather than as raw struct bytes.
void PrintTo(const RewriteCase& c, std::ostream* os)
{
    *os << c.what;
}

class ReferenceForm : public ::testing::TestWithParam<RewriteCase> {};

// Each row traces one reference. In DotStepsBeforeTheChangeKept, old /srv/Docs/b/x.htm and new
// /srv/Docs/c/x.htm differ only in "b"→"c", so Docs\a\..\b\x.htm becomes Docs\a\..\c\x.htm. In
// DotStepsInTheChangeRefused, the "b" sits behind sub\.., so no rewrite is expected.
TEST_P(ReferenceForm, KeepsTheReferencesOwnForm)
{
    const RewriteCase& c = GetParam();
    const std::optional<QString> rewritten = ReferenceRewrite::rewrite(
        QString::fromUtf8(c.reference), QString::fromUtf8(c.oldPath), QString::fromUtf8(c.newPath));
    if (!c.expected) {
        // The streamed text dereferences the optional, but Google Test builds the message only
        // when the check fails, which is exactly when a value is present.
        EXPECT_FALSE(rewritten) << rewritten->toStdString();
        return;
    }
    // ASSERT rather than EXPECT stops the test here, so the dereference on the next line never
    // meets an empty optional.
    ASSERT_TRUE(rewritten);
    EXPECT_EQ(rewritten->toStdString(), c.expected);
}

// The lambda turns each row's what into the test name, so every what must be unique and a valid
// identifier. In DriveNameAndLetterCaseKept the unchanged part keeps the reference's own case
// (D:\SRV\Docs\Pdf). Only the changed folder takes the new path's text: A becomes b.
INSTANTIATE_TEST_SUITE_P(
    Repair, ReferenceForm,
    ::testing::Values(
        RewriteCase{"FullLinkFolderRenamed", "Docs\\books\\b1\\setup.htm#top", "/srv/Docs/books/b1/setup.htm",
                    "/srv/Docs/guides/b1-guide/setup.htm", "Docs\\guides\\b1-guide\\setup.htm#top"},
        RewriteCase{"DriveNameAndLetterCaseKept", "D:\\SRV\\Docs\\Pdf\\A\\x.pdf", "/mnt/d/srv/Docs/pdf/a/x.pdf",
                    "/mnt/d/srv/Docs/pdf/b/x.pdf", "D:\\SRV\\Docs\\Pdf\\b\\x.pdf"},
        RewriteCase{"RelativeStaysRelative", "../server/Docs/a/x.htm#s", "/srv/Docs/a/x.htm", "/srv/Docs/a/sub/x.html",
                    "../server/Docs/a/sub/x.html#s"},
        RewriteCase{"SlashesKept", "/srv/Docs/a/x.htm", "/srv/Docs/a/x.htm", "/srv/Docs/a/y.htm", "/srv/Docs/a/y.htm"},
        RewriteCase{"BookmarkOfANonPageKept", "Docs\\a\\x.htm#p", "/srv/Docs/a/x.htm#p", "/srv/Docs/b/x.htm#p",
                    "Docs\\b\\x.htm#p"},
        RewriteCase{"DotStepsBeforeTheChangeKept", "Docs\\a\\..\\b\\x.htm", "/srv/Docs/b/x.htm", "/srv/Docs/c/x.htm",
                    "Docs\\a\\..\\c\\x.htm"},
        RewriteCase{"DotStepsInTheChangeRefused", "Docs\\b\\sub\\..\\x.htm", "/srv/Docs/b/x.htm", "/srv/Docs/c/x.htm",
                    nullptr},
        RewriteCase{"ShorterThanTheChangeRefused", "x.htm", "/srv/Docs/a/x.htm", "/srv/Docs/b/x.htm", nullptr}),
    [](const ::testing::TestParamInfo<RewriteCase>& param) { return std::string(param.param.what); });

// A favourites file in each encoding a user's file may come in: only the reference's
// bytes change; line ends, comments, blanks, quotes, attribute order and a book entry
// that happens to hold the same text stay.
struct EncodingCase {
    const char* what;
    // The codec name is handed to QStringEncoder, both for the input bytes and for the expected
    // output.
    const char* encoding;
    // These are the byte order mark bytes, prefixed by hand to both the input and the expected
    // bytes; the field is empty for files without a mark.
    QByteArray bom;
    // The XML declaration line that opens the file. The cases differ in quote style and in whether
    // an encoding attribute is present.
    const char* declaration;
};

void PrintTo(const EncodingCase& c, std::ostream* os)
{
    *os << c.what;
}

class UntouchedBytes : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(UntouchedBytes, OnlyTheReferenceChanges)
{
    const EncodingCase& c = GetParam();
    // The text mixes single and double quotes, doubled blanks between attributes, CRLF line ends,
    // a tab and entity-escaped ampersands. Byte equality at the end therefore proves that none of
    // these were normalised.
    const QString text =
        QString::fromUtf8(c.declaration)
        + QStringLiteral(
            "\r\n<!-- Kept by hand: caf\u00e9 -->\r\n<QX_Master>\r\n  <QX_Books>\r\n"
            "    <Book><Book_Name>Caf\u00e9 &amp; more</Book_Name>"
            "<Book_File  type='FullLink'  id=\"1\">Docs\\caf\u00e9\\a&amp;b.htm#top</Book_File></Book>\r\n"
            "    <Book><Book_Name>Same text</Book_Name><Book_File>Docs\\caf\u00e9\\a&amp;b.htm#top</Book_File></Book>\r\n"
            "\t<Book><Book_Name>Other</Book_Name><Book_File type=\"htm\">Docs\\x.htm</Book_File></Book>\r\n"
            "  </QX_Books>\r\n</QX_Master>\r\n");
    QStringEncoder encoder(c.encoding);
    const QByteArray before = c.bom + QByteArray(encoder.encode(text));
    FavoritesFileEdit edit(before);
    ASSERT_TRUE(edit.editable()) << edit.why().toStdString();
    // The search and replacement texts are unescaped (a&b), while the file holds a&amp;b. Of the
    // two Book_File elements holding that text, the count of 1 says only one is changed. The
    // expected text below shows that it is the one with id="1".
    EXPECT_EQ(edit.replace(QStringLiteral("Docs\\caf\u00e9\\a&b.htm#top"), QStringLiteral("Docs\\new\\a&b.htm#top")),
              1);
    QString expected = text;
    // Anchoring on id="1"> leaves the second, identical reference untouched. The replacement keeps
    // &amp;, so the expected bytes stay escaped as in the file.
    expected.replace(QStringLiteral("id=\"1\">Docs\\caf\u00e9\\a&amp;b.htm#top"),
                     QStringLiteral("id=\"1\">Docs\\new\\a&amp;b.htm#top"));
    // A fresh encoder starts with no state left over from the first encode call.
    QStringEncoder again(c.encoding);
    // Comparing whole byte arrays checks the mark, every line end and every untouched byte at
    // once.
    EXPECT_EQ(edit.bytes(), c.bom + QByteArray(again.encode(expected)));
}

INSTANTIATE_TEST_SUITE_P(
    Repair, UntouchedBytes,
    ::testing::Values(EncodingCase{"Utf8", "UTF-8", {}, "<?xml version=\"1.0\"?>"},
                      EncodingCase{"Utf8WithMark", "UTF-8", "\xEF\xBB\xBF",
                                   "<?xml version=\"1.0\" encoding=\"utf-8\"?>"},
                      EncodingCase{"Latin1", "ISO-8859-1", {}, "<?xml version='1.0' encoding='ISO-8859-1'?>"},
                      EncodingCase{"Utf16LittleEndian", "UTF-16LE", QByteArray("\xFF\xFE", 2),
                                   "<?xml version=\"1.0\" encoding=\"UTF-16\"?>"}),
    [](const ::testing::TestParamInfo<EncodingCase>& param) { return std::string(param.param.what); });

TEST(FavoritesFileEditTest, BytesNotInTheirEncodingAreLeftAlone)
{
    // Declared Latin-1 would take anything; declared UTF-8 with a stray byte cannot come back.
    FavoritesFileEdit edit(QByteArray("<?xml version=\"1.0\"?><QX_Master>\xE9</QX_Master>"));
    // A file that cannot be edited makes replace report zero changes.
    EXPECT_FALSE(edit.editable());
    EXPECT_EQ(edit.replace(QStringLiteral("x"), QStringLiteral("y")), 0);
}

}  // namespace

// A server whose book folder was renamed between releases, favourites into it by FullLink
// in the favourites file and in a book file, and one page gone with a decoy.
class RepairTest : public CVerifyUserFavTest {
protected:
    // The server has Docs/Guide 2/ holding index, setup and tuning, but no Docs/Guide/ folder, so
    // every Docs\Guide reference is broken. Docs/other/ holds a faq.htm and an index.htm; faq.htm
    // is the decoy for the missing Guide FAQ.
    void SetUp() override
    {
        CVerifyUserFavTest::SetUp();
        // The report test expects moved_to values to begin with server, so FullLink references
        // like Docs\Guide\... are checked against this prefix.
        state->completeFilePathPrefix = server;
        for (const char* page : {"index.htm", "setup.htm", "tuning.htm"})
            writeAt(server + QStringLiteral("Docs/Guide 2/") + QString::fromUtf8(page), "<title>x</title>");
        writeAt(server + QStringLiteral("Docs/other/faq.htm"), "<title>FAQ</title>");
        writeAt(server + QStringLiteral("Docs/other/index.htm"), "x");
        // Tuning carries a #cache bookmark that must survive repair. Other points at an existing
        // page and stays unmoved. FAQ points at a page that exists in neither Guide folder.
        toc = writeToc(
            "    <Book><Book_Name>Guide</Book_Name><Book_File>guide.xml</Book_File><Book_Acro>G</Book_Acro></Book>\r\n"
            + linkEntry("Tuning", "FullLink", "Docs\\Guide\\tuning.htm#cache")
            + linkEntry("Other", "FullLink", "Docs\\other\\index.htm")
            + linkEntry("FAQ", "FullLink", "Docs\\Guide\\faq.htm"));
        // The book's own link uses backslashes and the heading uses forward slashes. The repair
        // test checks that each keeps its own form.
        book = writeFav(QStringLiteral("guide.xml"),
                        bookFile("Guide", "FullLink", "Docs\\Guide\\index.htm",
                                 heading("H1", "Setup", "Docs/Guide/setup.htm", {}, "FullLink")));
    }

    // With filesNothing set, the run writes no report and no reports book, as the repair test
    // checks after calling this.
    VerificationRun::Outcome tryRun()
    {
        VerificationRun verification(boxes, errMsg);
        verification.filesNothing = true;
        return verification.run();
    }

    // Paths of the two favourites files, read byte for byte before and after repairs.
    QString toc, book;
};

// The report's links come out in the order Guide, Setup, Tuning, Other, FAQ. Each has exactly
// these four children in this order, and the move appears as moved_to and confidence attributes.
// "-" marks an absent attribute.
TEST_F(RepairTest, TheReportShowsTheMovesBesideItsFourChildren)
{
    boxes.queueAnswer(qx::BoxAnswer::No);
    auto engine = make();
    ASSERT_TRUE(run(*engine));
    qx::xml::Document report;
    ASSERT_TRUE(report.load(engine->reportPaths().xml, qx::ReadLimits{}));
    QStringList seen;
    for (const qx::xml::Node& link :
         report.selectSingleNode(QStringLiteral("/QX_VerifyReport/QX_ReportLinks")).childNodes()) {
        QStringList children;
        for (const qx::xml::Node& child : link.childNodes())
            children << child.nodeName();
        EXPECT_EQ(children, QStringList({"Link_Location", "Link_Name", "Link_Path", "Status"}));
        seen << link.childElement(QStringLiteral("Link_Name")).text() + QLatin1Char('=')
                + link.attribute(QStringLiteral("moved_to")).value_or(QStringLiteral("-")) + QLatin1Char(' ')
                + link.attribute(QStringLiteral("confidence")).value_or(QStringLiteral("-"));
    }
    const QString renamed = server + QStringLiteral("Docs/Guide 2/");
    EXPECT_EQ(seen,
              QStringList({"Guide=" + renamed + "index.htm high", "Setup=" + renamed + "setup.htm high",
                           "Tuning=" + renamed + "tuning.htm high", "Other=- -",
                           // Another book's page of a common name and the same title: a guess.
                           "FAQ=" + server + "Docs/other/faq.htm low"}));
}

TEST_F(RepairTest, RepairFilesNothingChangesOnlyReferencesAndUndoGivesTheBytesBack)
{
    const QByteArray tocBefore = qx::test::TempDir::read(toc);
    const QByteArray bookBefore = qx::test::TempDir::read(book);
    const VerificationRun::Outcome outcome = tryRun();
    ASSERT_TRUE(outcome.produced);
    // Four moves are found but only three changes are made. The FAQ guess is neither applied nor
    // listed in skipped, and the toc's FAQ bytes stay the same below.
    ASSERT_EQ(outcome.moves.size(), 4u);  // three high, the gone FAQ's guess low
    // Filed nothing: no report, no reports book.
    EXPECT_FALSE(QFileInfo::exists(fav + QStringLiteral("Verification_Report")));
    EXPECT_EQ(qx::test::TempDir::read(toc), tocBefore);

    QStringList skipped;
    // fav ends in a separator (fav + "Verification_Report" is a path), so chopped(1) passes the
    // folder without it.
    FavoritesRepair repair(fav.chopped(1));
    // The second argument false makes real changes; the dry-run test passes true.
    const auto made = repair.apply(FavoritesRepair::plan(outcome.moves, false, skipped), false);
    EXPECT_TRUE(skipped.isEmpty());
    ASSERT_EQ(made.size(), 3u);
    QByteArray tocAfter = tocBefore;
    // The replacement keeps the space in "Guide 2" as is, and the #cache bookmark stays.
    tocAfter.replace("Docs\\Guide\\tuning.htm#cache", "Docs\\Guide 2\\tuning.htm#cache");
    EXPECT_EQ(qx::test::TempDir::read(toc), tocAfter);
    QByteArray bookAfter = bookBefore;
    bookAfter.replace("Docs\\Guide\\index.htm", "Docs\\Guide 2\\index.htm");
    bookAfter.replace("Docs/Guide/setup.htm", "Docs/Guide 2/setup.htm");
    EXPECT_EQ(qx::test::TempDir::read(book), bookAfter);

    // A second verification finds nothing left but the gone page's guess.
    const VerificationRun::Outcome again = tryRun();
    // After the repair only the low-confidence FAQ guess remains.
    ASSERT_EQ(again.moves.size(), 1u);
    EXPECT_FALSE(again.moves.front().high);

    // undo lists the files it restored, here book before toc.
    EXPECT_EQ(repair.undo(), QStringList({book, toc}));
    EXPECT_EQ(qx::test::TempDir::read(toc), tocBefore);
    EXPECT_EQ(qx::test::TempDir::read(book), bookBefore);
    // Undone once: nothing more to undo.
    EXPECT_THROW(repair.undo(), qx::Error);
}

// The book file is edited by hand after the repair. undo must then throw naming that file and
// restore neither file, not even the unchanged toc.
TEST_F(RepairTest, UndoRefusesWhenAFileChangedSinceAndChangesNothing)
{
    const VerificationRun::Outcome outcome = tryRun();
    QStringList skipped;
    FavoritesRepair repair(fav.chopped(1));
    repair.apply(FavoritesRepair::plan(outcome.moves, false, skipped), false);
    const QByteArray tocRepaired = qx::test::TempDir::read(toc);
    QByteArray edited = qx::test::TempDir::read(book);
    // "Setup" occurs in the book's heading, so this alters bytes the repair did not write.
    edited.replace("Setup", "Setting up");
    writeAt(book, edited);
    try {
        repair.undo();
        ADD_FAILURE() << "undo went ahead";
    } catch (const qx::Error& e) {
        EXPECT_TRUE(e.description().contains(book)) << e.description().toStdString();
    }
    // The toc keeps its repaired bytes: the refusal is all-or-nothing.
    EXPECT_EQ(qx::test::TempDir::read(toc), tocRepaired);
    EXPECT_EQ(qx::test::TempDir::read(book), edited);
}

// A dry run reports the same three changes but leaves both files as they were and leaves no
// non-empty .qx-repair folder in fav.
TEST_F(RepairTest, ADryRunChangesNothing)
{
    const QByteArray tocBefore = qx::test::TempDir::read(toc);
    const QByteArray bookBefore = qx::test::TempDir::read(book);
    QStringList skipped;
    const auto made =
        FavoritesRepair(fav.chopped(1)).apply(FavoritesRepair::plan(tryRun().moves, false, skipped), true);
    EXPECT_EQ(made.size(), 3u);
    EXPECT_EQ(qx::test::TempDir::read(toc), tocBefore);
    EXPECT_EQ(qx::test::TempDir::read(book), bookBefore);
    EXPECT_FALSE(QFileInfo::exists(fav + QStringLiteral(".qx-repair"))
                 && !QDir(fav + QStringLiteral(".qx-repair")).isEmpty());
}
