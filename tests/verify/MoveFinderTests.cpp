// The evidence a likely new home is found from, and the decoys that must not pass for it.
#include "support/TempDir.h"
#include "verify/moves/MoveFinder.h"
#include "verify/moves/PageHead.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using qx::moves::Confidence;
using qx::moves::MoveFinder;

namespace {

// Builds a minimal HTML page whose title MoveFinder can read through PageHead. Files made from the
// constant x carry no title, heading or anchor at all, so a title passed here is the only title
// evidence a case offers.
QByteArray page(const QByteArray& title, const QByteArray& body = {})
{
    return "<!DOCTYPE html>\n<html><head><title>" + title + "</title></head><body>" + body + "</body></html>\n";
}

// A server after its reorganisation: its files, the targets the walk still found (which
// claim their folders), and one bad link with its favourite's name and bookmark.
struct MoveCase {
    // Names the case for PrintTo and for the instantiation's name generator, so it must be a valid
    // test name and unique among the cases.
    const char* what;
    // Written under server/ before the finder is built, so each path exists on disk when find()
    // looks for candidates.
    std::vector<std::pair<const char*, QByteArray>> files;  // relative to the server
    // Passed to finder.found() as targets the walk still reached, so their folders count as
    // reached by a favourite. In FolderMovedToAnotherParent this is why "Docs/gamma", which holds
    // the same names, loses to "Docs/archive/beta".
    std::vector<const char*> found;
    // Each companion is reported missing before the case's own link. Its last path segment stands
    // as the favourite's name, and it has no bookmark, so the finder sees several pages of one old
    // folder gone at once.
    std::vector<const char*> alsoMissing;  // the bad link's companions, same name as title
    // The bad link whose outcome the case checks. Like every path here, it is relative to the
    // server.
    const char* missing;
    // The favourite's name, compared with page titles or first headings. Case and spacing may
    // differ from the page: "Setting  Up" is matched against a page titled "Setting up".
    const char* name;
    // The bookmark, or empty for none. In BookmarkSinglesOutAmongTwins, "cache" matches only the
    // twin that holds <a name="cache">.
    const char* fragment;
    const char* expected;  // relative; nullptr: no move
    // Checked only when expected is set; the no-move cases pair nullptr with std::nullopt.
    std::optional<Confidence> confidence;
};

// Lets gtest print a failing parameter by its name instead of dumping the struct's bytes.
void PrintTo(const MoveCase& c, std::ostream* os)
{
    *os << c.what;
}

class MoveEvidence : public ::testing::TestWithParam<MoveCase> {};

TEST_P(MoveEvidence, FindsTheLikelyNewHomeOrNone)
{
    const MoveCase& c = GetParam();
    qx::test::TempDir tmp;
    // The trailing slash lets every target be built by plain concatenation, for example server +
    // "Docs/beta/setup.htm".
    const QString server = tmp.mkdir(QStringLiteral("server")) + QLatin1Char('/');
    for (const auto& [path, content] : c.files)
        tmp.write(QStringLiteral("server/") + QString::fromUtf8(path), content);
    // The finder only weighs missing links under this root (see OnlyLinksIntoTheServerAreWeighed).
    MoveFinder finder(qx::FileSystem(), server);
    for (const char* path : c.found)
        finder.found(server + QString::fromUtf8(path));
    for (const char* path : c.alsoMissing) {
        const QString p = QString::fromUtf8(path);
        // The favourite's name is the file name, so "Docs/beta/intro.htm" is reported as
        // "intro.htm".
        finder.missing(server + p, p.section(QLatin1Char('/'), -1), {});
    }
    // missing() returns the link's slot in find()'s result, or nothing when the link is not
    // weighed; the slot is kept here to index the result below.
    const std::optional<qsizetype> number =
        finder.missing(server + QString::fromUtf8(c.missing), QString::fromUtf8(c.name), QString::fromUtf8(c.fragment));
    // Stops the case before an empty optional could be dereferenced to index moves.
    ASSERT_TRUE(number);
    const std::vector<std::optional<qx::moves::Move>> moves = finder.find();
    // One slot per weighed missing link. For example, two companions plus the case's own link give
    // three slots.
    ASSERT_EQ(moves.size(), c.alsoMissing.size() + 1);
    const std::optional<qx::moves::Move>& move = moves[*number];
    if (!c.expected) {
        // The streamed hostPath is only evaluated when the expectation fails, which is when move
        // holds a value, so the dereference never meets an empty optional.
        EXPECT_FALSE(move) << move->hostPath.toStdString();
        return;
    }
    ASSERT_TRUE(move);
    // Compared as std::string so that gtest prints both paths readably on failure.
    EXPECT_EQ(move->hostPath.toStdString(), (server + QString::fromUtf8(c.expected)).toStdString());
    EXPECT_EQ(move->confidence, c.confidence);
}

// A one-character page with no title, heading or anchor, so its name and its folder are the only
// evidence it gives.
const QByteArray x = "x";

// Each case is named by its what field. The cases before "Decoys" expect a High move.
// BookmarkSinglesOutAmongTwins and TitleSinglesOutAmongTwins expect a Low guess. After "Decoys",
// each case expects no move, except GoneOverviewBesideAnotherBooksOfTheSameTitle and
// GoneIndexBesideASubfoldersIndex, which accept a Low guess.
INSTANTIATE_TEST_SUITE_P(
    Moves, MoveEvidence,
    ::testing::Values(
        // A book's folder renamed: its pages, whose names every book has, went together
        // to the one new folder no favourite reaches, which keeps the old name in it.
        MoveCase{"FolderRenamedAsAWhole",
                 {{"Docs/alpha/setup.htm", x},
                  {"Docs/alpha/intro.htm", x},
                  {"Docs/alpha/ref.htm", x},
                  {"Docs/beta-guide/setup.htm", x},
                  {"Docs/beta-guide/intro.htm", x},
                  {"Docs/beta-guide/ref.htm", x}},
                 {"Docs/alpha/setup.htm"},
                 {"Docs/beta/intro.htm", "Docs/beta/ref.htm"},
                 "Docs/beta/setup.htm",
                 "Setup",
                 "",
                 "Docs/beta-guide/setup.htm",
                 Confidence::High},
        // Its pages moved out together, the folder left behind empty.
        MoveCase{"FolderEmptiedAsAWhole",
                 {{"Docs/alpha/setup.htm", x},
                  {"Docs/alpha/ref.htm", x},
                  {"Docs/new/beta/setup.htm", x},
                  {"Docs/new/beta/ref.htm", x},
                  {"Docs/beta/sub/other.htm", x}},
                 {"Docs/alpha/setup.htm"},
                 {"Docs/beta/ref.htm"},
                 "Docs/beta/setup.htm",
                 "Setup",
                 "",
                 "Docs/new/beta/setup.htm",
                 Confidence::High},
        MoveCase{"FolderMovedToAnotherParent",
                 {{"Docs/alpha/setup.htm", x},
                  {"Docs/alpha/ref.htm", x},
                  {"Docs/archive/beta/setup.htm", x},
                  {"Docs/archive/beta/ref.htm", x},
                  {"Docs/gamma/setup.htm", x},
                  {"Docs/gamma/ref.htm", x}},
                 {"Docs/alpha/setup.htm", "Docs/gamma/ref.htm"},
                 {"Docs/beta/ref.htm"},
                 "Docs/beta/setup.htm",
                 "Setup",
                 "",
                 "Docs/archive/beta/setup.htm",
                 Confidence::High},
        // A renamed folder's front page goes with it.
        MoveCase{"FrontPageOfARenamedFolder",
                 {{"Docs/alpha/index.htm", x},
                  {"Docs/alpha/a1.htm", x},
                  {"Docs/alpha/a2.htm", x},
                  {"Docs/Beta Book/index.htm", page("Beta")},
                  {"Docs/Beta Book/b1.htm", x},
                  {"Docs/Beta Book/b2.htm", x}},
                 {"Docs/alpha/index.htm"},
                 {"Docs/beta/b1.htm", "Docs/beta/b2.htm"},
                 "Docs/beta/index.htm",
                 "Beta",
                 "",
                 "Docs/Beta Book/index.htm",
                 Confidence::High},
        // Two unreached folders hold the same names: the titles of their pages tell.
        MoveCase{"TitlesTellTwoRenamedFoldersApart",
                 {{"Docs/one/setup.htm", page("Setup of One")},
                  {"Docs/one/ref.htm", x},
                  {"Docs/two/setup.htm", page("Setup of Two")},
                  {"Docs/two/ref.htm", x}},
                 {},
                 {"Docs/b2/ref.htm"},
                 "Docs/b2/setup.htm",
                 "Setup of Two",
                 "",
                 "Docs/two/setup.htm",
                 Confidence::High},
        MoveCase{"MovedToAnotherBook",
                 {{"Docs/alpha/index.htm", x}, {"Docs/beta/index.htm", x}, {"Docs/beta/tuning.htm", x}},
                 {"Docs/alpha/index.htm", "Docs/beta/index.htm"},
                 {},
                 "Docs/alpha/tuning.htm",
                 "Tuning",
                 "",
                 "Docs/beta/tuning.htm",
                 Confidence::High},
        MoveCase{"AnotherExtension",
                 {{"Docs/alpha/index.htm", x}, {"Docs/alpha/setup.html", x}},
                 {"Docs/alpha/index.htm"},
                 {},
                 "Docs/alpha/setup.htm",
                 "Setup",
                 "",
                 "Docs/alpha/setup.html",
                 Confidence::High},
        MoveCase{"RenamedWithItsTitleKept",
                 {{"Docs/alpha/index.htm", page("Alpha")},
                  {"Docs/alpha/installing.htm", page("Setting up")},
                  {"Docs/alpha/other.htm", page("Other")}},
                 {"Docs/alpha/index.htm"},
                 {},
                 "Docs/alpha/setup.htm",
                 "Setting  Up",
                 "",
                 "Docs/alpha/installing.htm",
                 Confidence::High},
        // The first heading stands for a page without a title.
        MoveCase{"RenamedWithItsFirstHeadingKept",
                 {{"Docs/alpha/index.htm", x}, {"Docs/alpha/p7.htm", "<html><body><h2>Limits &amp; sizes</h2>"}},
                 {"Docs/alpha/index.htm"},
                 {},
                 "Docs/alpha/limits.htm",
                 "Limits & Sizes",
                 "",
                 "Docs/alpha/p7.htm",
                 Confidence::High},
        MoveCase{"MovedIntoASubfolder",
                 {{"Docs/alpha/index.htm", x}, {"Docs/alpha/topics/setup.htm", x}},
                 {"Docs/alpha/index.htm"},
                 {},
                 "Docs/alpha/setup.htm",
                 "Setup",
                 "",
                 "Docs/alpha/topics/setup.htm",
                 Confidence::High},
        // Two pages of a rare name: the title and the bookmark single one out, as a guess.
        MoveCase{"BookmarkSinglesOutAmongTwins",
                 {{"Docs/a/tuning.htm", page("Tuning", "<h1 id=\"old\">")},
                  {"Docs/b/tuning.htm", page("Tuning", "<a name=\"cache\"></a>")},
                  {"Docs/c/index.htm", x}},
                 {"Docs/c/index.htm"},
                 {},
                 "Docs/c/tuning.htm",
                 "Tuning",
                 "cache",
                 "Docs/b/tuning.htm",
                 Confidence::Low},
        MoveCase{"TitleSinglesOutAmongTwins",
                 {{"Docs/a/tuning.htm", page("Tuning the cache")},
                  {"Docs/b/tuning.htm", page("Tuning")},
                  {"Docs/c/index.htm", x}},
                 {"Docs/c/index.htm", "Docs/a/tuning.htm", "Docs/b/tuning.htm"},
                 {},
                 "Docs/c/tuning.htm",
                 "Tuning",
                 "",
                 "Docs/b/tuning.htm",
                 Confidence::Low},
        // Decoys.
        MoveCase{"TwinsWithNothingToTellThemApart",
                 {{"Docs/a/tuning.htm", x}, {"Docs/b/tuning.htm", x}, {"Docs/c/index.htm", x}},
                 {"Docs/c/index.htm"},
                 {},
                 "Docs/c/tuning.htm",
                 "Tuning",
                 "",
                 nullptr,
                 std::nullopt},
        MoveCase{"GoneFaqBesideAnotherBooksFaq",
                 {{"Docs/alpha/index.htm", x}, {"Docs/beta/index.htm", x}, {"Docs/beta/faq.htm", page("Beta FAQ")}},
                 {"Docs/alpha/index.htm", "Docs/beta/index.htm", "Docs/beta/faq.htm"},
                 {},
                 "Docs/alpha/faq.htm",
                 "Alpha FAQ",
                 "",
                 nullptr,
                 std::nullopt},
        MoveCase{"GoneOverviewBesideAnotherBooksOfTheSameTitle",
                 {{"Docs/alpha/index.htm", x}, {"Docs/beta/overview.htm", page("Overview")}},
                 {"Docs/alpha/index.htm", "Docs/beta/overview.htm"},
                 {},
                 "Docs/alpha/overview.htm",
                 "Overview",
                 "",
                 "Docs/beta/overview.htm",
                 Confidence::Low},
        MoveCase{"GoneIndexBesideASubfoldersIndex",
                 {{"Docs/alpha/a1.htm", x}, {"Docs/alpha/sub/index.htm", x}},
                 {"Docs/alpha/a1.htm"},
                 {},
                 "Docs/alpha/index.htm",
                 "Alpha",
                 "",
                 "Docs/alpha/sub/index.htm",
                 Confidence::Low},
        // Never the folder's front page for a page of another name, whatever its title.
        MoveCase{"NeverTheFrontPageForAnotherName",
                 {{"Docs/alpha/index.htm", page("Alpha setup")}, {"Docs/alpha/a1.htm", x}},
                 {"Docs/alpha/a1.htm"},
                 {},
                 "Docs/alpha/setup.htm",
                 "Alpha Setup",
                 "",
                 nullptr,
                 std::nullopt},
        MoveCase{"GonePageWithoutACandidate",
                 {{"Docs/alpha/index.htm", page("Alpha")}, {"Docs/alpha/a1.htm", page("One")}},
                 {"Docs/alpha/index.htm"},
                 {},
                 "Docs/alpha/setup.htm",
                 "Setup",
                 "",
                 nullptr,
                 std::nullopt},
        // A folder gone as a whole with only common names in it: no other book's pages.
        MoveCase{"GoneFolderOfCommonNames",
                 {{"Docs/alpha/index.htm", page("Alpha")},
                  {"Docs/alpha/faq.htm", page("FAQ")},
                  {"Docs/gamma/index.htm", page("Gamma")},
                  {"Docs/gamma/faq.htm", page("FAQ")}},
                 {"Docs/alpha/index.htm", "Docs/gamma/index.htm"},
                 {"Docs/beta/index.htm"},
                 "Docs/beta/faq.htm",
                 "FAQ",
                 "",
                 nullptr,
                 std::nullopt}),
    [](const ::testing::TestParamInfo<MoveCase>& param) { return std::string(param.param.what); });

// Three bad links that must not be weighed: a page outside the server folder, a page in a sibling
// folder whose name merely begins with "server", and a path holding "..".
TEST(MoveFinder, OnlyLinksIntoTheServerAreWeighed)
{
    qx::test::TempDir tmp;
    const QString server = tmp.mkdir(QStringLiteral("server")) + QLatin1Char('/');
    // Puts a same-named page outside the server, which a finder that looked beyond its root could
    // pick.
    tmp.write(QStringLiteral("fav/targets/setup.htm"), x);
    MoveFinder finder(qx::FileSystem(), server);
    EXPECT_FALSE(finder.missing(tmp.file(QStringLiteral("fav/setup.htm")), QStringLiteral("Setup"), {}));
    EXPECT_FALSE(finder.missing(tmp.file(QStringLiteral("serverish/setup.htm")), QStringLiteral("Setup"), {}));
    // The path begins with the server root, and its ".." stays inside it (it resolves to
    // server/x.htm), yet it is still refused: a path holding ".." is not weighed.
    EXPECT_FALSE(finder.missing(server + QStringLiteral("Docs/../x.htm"), QStringLiteral("X"), {}));
    // Nothing was weighed, so find() has no slots to return.
    EXPECT_TRUE(finder.find().empty());
}

// Titles are lowered, stripped of tags, and their blanks and &nbsp; collapse to single spaces. A
// blank title gives way to the first heading. Anchors come from name and id attributes and must
// match whole and in the same case.
TEST(PageHead, TitleFirstHeadingAndAnchors)
{
    using qx::moves::PageHead;
    // "<TITLE>\n  Set&nbsp;up <b>now</b></TITLE>" becomes "set up now": the tag's case is ignored,
    // <b> is dropped, the newline with its indent and the &nbsp; each become one space, the
    // leading blank is trimmed and the text is lowered.
    EXPECT_EQ(PageHead::fromText(QStringLiteral("<TITLE>\n  Set&nbsp;up <b>now</b></TITLE>")).title(),
              QStringLiteral("set up now"));
    // A title of blanks counts as none, so the h1's text stands in, even with an attribute on the
    // tag.
    EXPECT_EQ(PageHead::fromText(QStringLiteral("<title> </title><h1 class=x>Intro</h1>")).title(),
              QStringLiteral("intro"));
    // Covers name on <a> written in upper case with single quotes, and id on <div> with a blank
    // before '>'.
    const PageHead head = PageHead::fromText(QStringLiteral("<a NAME='Top'></a><div id=\"s2\" >"));
    EXPECT_TRUE(head.hasAnchor(QStringLiteral("Top")));
    EXPECT_TRUE(head.hasAnchor(QStringLiteral("s2")));
    EXPECT_FALSE(head.hasAnchor(QStringLiteral("top")));  // bookmarks match as written
    // "s" is only a prefix of "s2", and a prefix does not match.
    EXPECT_FALSE(head.hasAnchor(QStringLiteral("s")));
}

}  // namespace
