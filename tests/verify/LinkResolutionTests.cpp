/*
 * Checks how the verification engine turns favourite references into paths and bookmarks, and how
 * a full run reports the files it tested. The helper tests call the engine on bare() and steer it
 * only through the fixture's state: the favourites location, the current server, the store's path
 * prefix, the drive table and the objects made to fail. The recorded boxes and store calls show
 * any side effect. The report tests lay out favourites with writeFav and writeToc, then make() and
 * run() an engine and read the XML report it saved.
 */
#include "VerifyFixture.h"

namespace {

TEST_F(CVerifyUserFavTest, GetFilepathResolvesEachKindOfReference)
{
    // Relative references take their type from their own text, complete ones from the given type
    // in lower case: "htmpage#x" has no "." so its first three letters make it htm and "#x" goes,
    // "page#x" keeps it, and type "pdf" keeps the "#x" of "D:\\docs\\a.htm#x".
    const struct {
        const char* type;
        const char* ref;
        const char* path;  // "{fav}" stands for the favourites location
    } cases[] = {
        // The worked examples.
        {"htm", "guide\\intro.htm#start", "{fav}guide\\intro.htm"},
        {"htm", "guide\\intro.HTM", "{fav}guide\\intro.HTM"},
        {"pdf", "guide\\manual.pdf", "{fav}guide\\manual.pdf"},
        {"htm", "D:\\docs\\a.htm#x", "D:\\docs\\a.htm"},
        {"pdf", "D:\\docs\\a.htm#x", "D:\\docs\\a.htm#x"},
        // Relative: the type comes from the reference, not from the attribute.
        {"pdf", "guide\\intro.htm#start", "{fav}guide\\intro.htm"},
        {"htm", "guide\\manual.pdf#p2", "{fav}guide\\manual.pdf#p2"},
        {"fulllink", "docs\\a.htm#b", "{fav}docs\\a.htm"},  // not FullLink: letter case counts
        {"htm", "htmpage#x", "{fav}htmpage"},               // no ".": its first three characters
        {"htm", "page#x", "{fav}page#x"},
        {"xml", "books\\b1.xml", "{fav}books\\b1.xml"},  // joined as it is
        {"xml", "b1.xml", "{fav}b1.xml"},
        // Complete: the given type decides, compared in lower case.
        {"HTM", "D:\\a.htm#x", "D:\\a.htm"},
        {"htm", "https://host.example/p.htm#s", "https://host.example/p.htm"},
        {"pdf", "https://host.example/p.htm#s", "https://host.example/p.htm#s"},
        {"htm", "\\\\server\\share\\p.htm#s", "\\\\server\\share\\p.htm"},
        {"htm", "/srv/docs/p.htm#s", "/srv/docs/p.htm"},  // an absolute path on this platform
        {"htm", "", "{fav}"},
    };
    auto engine = bare();
    for (const auto& c : cases) {
        // Rows naming "{fav}" expect the fixture's location in front, so the empty reference
        // expects the location alone.
        const QString expected = QString::fromUtf8(c.path).replace(QStringLiteral("{fav}"), fav);
        EXPECT_EQ(GetFilepath(*engine, QString::fromUtf8(c.type), QString::fromUtf8(c.ref)), expected)
            << c.type << " " << c.ref;
    }
    // No row, the lower-case "fulllink" included, reaches the store, and no box is shown.
    EXPECT_TRUE(state->storeCalls.isEmpty());
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_F(CVerifyUserFavTest, GetFilepathAsksTheStoreOncePerFullLink)
{
    auto engine = bare();
    // A FullLink goes to the store's GetCompleteFilePath whole, bookmark included; the answer
    // comes back under "/srv/", and "#top" is then dropped, since ".html" counts as htm.
    state->completeFilePathPrefix = QStringLiteral("/srv/");
    EXPECT_EQ(GetFilepath(*engine, QStringLiteral("FullLink"), QStringLiteral("x\\y.html#top")),
              QStringLiteral("/srv/x\\y.html"));
    EXPECT_EQ(state->storeCalls, QStringList({"GetCompleteFilePath x\\y.html#top"}));
    EXPECT_EQ(state->created.value(QStringLiteral("FavoritesStore")), 1);
    // A pdf keeps what follows its "#": only htm targets lose their bookmark.
    EXPECT_EQ(GetFilepath(*engine, QStringLiteral("FullLink"), QStringLiteral("m.pdf#p")),
              QStringLiteral("/srv/m.pdf#p"));
}

TEST_F(CVerifyUserFavTest, GetFilepathFailureIsReportedAndGivesTheEmptyString)
{
    auto engine = bare();
    // Making the store fails, so GetFilepath returns the empty string, shows one Information box
    // titled with the method, and leaves its text in errMsg.
    state->failCreate[QStringLiteral("FavoritesStore")] = qx::err::CannotCreateObject;
    EXPECT_EQ(GetFilepath(*engine, QStringLiteral("FullLink"), QStringLiteral("a.htm")), QString());
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].title, QStringLiteral("CVerifyUserFav::GetFilepath"));
    EXPECT_EQ(boxes.boxes()[0].text,
              QStringLiteral("Error in forming the path of the favorite link. 429: ") + qx::classicDescription(429));
    EXPECT_EQ(boxes.boxes()[0].icon, qx::BoxIcon::Information);
    EXPECT_EQ(errMsg, boxes.boxes()[0].text);
}

TEST_F(CVerifyUserFavTest, FavouritesLocationJoinsWithOrWithoutSeparator)
{
    // A location ending in "/" or "\\" is joined as it is, any other gets a backslash ("/f" gives
    // "/f\\a.xml"), and an empty one gives the bare name; the server path of the style sheet joins
    // the same way.
    const struct {
        QString location;
        QString expected;
    } cases[] = {
        {QStringLiteral("/f/"), QStringLiteral("/f/a.xml")},
        {QStringLiteral("/f"), QStringLiteral("/f\\a.xml")},
        {QStringLiteral("D:\\f\\"), QStringLiteral("D:\\f\\a.xml")},
        {QStringLiteral("D:\\f"), QStringLiteral("D:\\f\\a.xml")},
        {QString(), QStringLiteral("a.xml")},
    };
    auto engine = bare();
    for (const auto& c : cases) {
        state->location = c.location;
        EXPECT_EQ(GetFavBookPath(*engine, QStringLiteral("a.xml")), c.expected) << c.location;
    }
    state->currentServer = QStringLiteral("/srv");
    EXPECT_EQ(GetXslPath(*engine), QStringLiteral("/srv\\Docs\\_Global Information\\UserFav\\QX_VerifyReport.xsl"));
    state->currentServer = QStringLiteral("/srv/");
    EXPECT_EQ(GetXslPath(*engine), QStringLiteral("/srv/Docs\\_Global Information\\UserFav\\QX_VerifyReport.xsl"));
    // With no favourites folder object the book path is empty and one box names GetFavBookPath.
    state->failCreate[QStringLiteral("FavoritesFolder")] = qx::err::CannotCreateObject;
    EXPECT_EQ(GetFavBookPath(*engine, QStringLiteral("a.xml")), QString());
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].title, QStringLiteral("CVerifyUserFav::GetFavBookPath"));
}

TEST_F(CVerifyUserFavTest, FunReturnBookmarkFindsTheTextFromTheLastHash)
{
    // The bookmark starts at the last hash: "a#b#c" gives "#c", a trailing or lone hash gives "#",
    // no hash or only blanks give "", and "x.htm#a.pdf" gives "" while "x.html#part.htm" keeps
    // "#part.htm".
    const struct {
        const char* link;
        const char* bookmark;
    } cases[] = {
        {"page.htm#intro", "#intro"},
        {"page.htm", ""},
        {"PAGE.HTML", ""},
        {"a#b#c", "#c"},
        {"page.htm#", "#"},
        {"page", ""},
        {"a#bc", "#bc"},
        {"x.html#part.htm", "#part.htm"},
        {"doc.pdf", ""},
        {"doc.XML", ""},
        {"", ""},
        {"   ", ""},
        {"x.htm#a.pdf", ""},
        {"#", "#"},
    };
    auto engine = bare();
    for (const auto& c : cases)
        EXPECT_EQ(funReturnBookmark(*engine, QString::fromUtf8(c.link)), QString::fromUtf8(c.bookmark)) << c.link;
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

}  // namespace

// The report names the file that was tested as it lies on this machine, so that a reader
// can open it; the favourites keep their own spelling of it.
TEST_F(CVerifyUserFavTest, ReportShowsTheRealPathOfEveryTestedFile)
{
    // mkdir returns the folder without a trailing slash, hence the appended "/".
    const QString cd = tmp.mkdir(QStringLiteral("cd")) + QLatin1Char('/');
    writeAt(cd + QStringLiteral("corvane/qx_server/docs/index.htm"), "x");
    // Drive D: is the CD-ROM drive rooted at cd, so "D:\\Corvane\\QX_Server\\Docs\\Index.htm" is
    // found at the lower-case file written above and reported under that spelling.
    state->drives.set(QLatin1Char('D'), cd, QStringLiteral("CD-ROM drive"));
    state->completeFilePathPrefix = server;
    writeAt(server + QStringLiteral("Docs/guide/upgrade.htm"), "x");
    writeFav(QStringLiteral("notes/checklist.htm"), "x");

    // Found files are reported with "/" separators, their on-disk case and no bookmark; a missing
    // favourite gets its joined path and Bad, as do the web address, the share and the unmapped
    // drive Q:.
    const struct {
        QByteArray entry;
        QString path;
        const char* status;
    } cases[] = {
        {linkEntry("Favourite", "htm", "notes\\checklist.htm#top"), fav + QStringLiteral("notes/checklist.htm"), "OK"},
        {linkEntry("Server", "FullLink", "Docs\\guide\\upgrade.htm#steps"),
         server + QStringLiteral("Docs/guide/upgrade.htm"), "OK"},
        {linkEntry("CD", "htm", "D:\\Corvane\\QX_Server\\Docs\\Index.htm"),
         cd + QStringLiteral("corvane/qx_server/docs/index.htm"), "OK"},
        {linkEntry("Missing", "htm", "notes\\gone.htm"), fav + QStringLiteral("notes/gone.htm"), "Bad"},
        // Names of no place on this machine are shown as written.
        {linkEntry("Web", "htm", "https://host.example/p.htm"), QStringLiteral("https://host.example/p.htm"), "Bad"},
        {linkEntry("Share", "htm", "\\\\server\\share\\p.htm"), QStringLiteral("\\\\server\\share\\p.htm"), "Bad"},
        {linkEntry("Drive", "htm", "Q:\\docs\\p.htm"), QStringLiteral("Q:\\docs\\p.htm"), "Bad"},
    };
    QByteArray entries;
    QList<ReportEntry> expected;
    for (const auto& c : cases) {
        entries += c.entry;
        // The name is cut from the entry between offset 17 and its closing Book_Name tag, so this
        // relies on linkEntry putting the name at that offset.
        const QString name = QString::fromUtf8(c.entry.mid(17, c.entry.indexOf("</Book_Name>") - 17));
        // A top-level link's location is its own name, so both columns expect it.
        expected.append({name, name, c.path, QString::fromLatin1(c.status)});
    }
    // With the reports book in place, nothing rewrites the favourites file.
    entries += bookEntry("User Favorites Verification Reports", "R.xml", "REP");
    writeFav(QStringLiteral("R.xml"), bookFile("User Favorites Verification Reports", "htm", "r.htm", {}));
    // The bytes written are kept to show the run leaves the favourites file unchanged.
    const QByteArray toc = qx::test::TempDir::read(writeToc(entries));
    auto engine = make();
    ASSERT_TRUE(run(*engine));
    EXPECT_EQ(entriesOnDisk(engine->reportXmlPath()), expected);
    EXPECT_EQ(qx::test::TempDir::read(fav + QStringLiteral("QX_TOC.xml")), toc);
    // The report page still reaches the store, its second "|" field the Windows-style path under
    // the favourites folder.
    EXPECT_EQ(state->storeCalls.filter(QStringLiteral("AddBookFileToFav")).value(0).section(QLatin1Char('|'), 1, 1),
              QStringLiteral("Verification_Report\\") + engine->reportFileName() + QStringLiteral(".html"));

    // The final question names the page as it lies here.
    const QString shown =
        fav + QStringLiteral("Verification_Report/") + engine->reportFileName() + QStringLiteral(".html");
    EXPECT_TRUE(QFileInfo(shown).isFile());
    // The page exists under its real path, and the last box quotes it between blank CR LF lines.
    EXPECT_TRUE(boxes.boxes().last().text.contains(QStringLiteral("\r\n\r\n") + shown + QStringLiteral("\r\n\r\n")));
}

// Favourites written on Windows and labelled ISO-8859-1 hold windows-1252 text: the byte
// 0x96 is an en dash, as browsers read it, so a link to a file whose name holds one is
// found, and the report shows the dash.
TEST_F(CVerifyUserFavTest, FavouritesLabelledIso88591AreReadAsWindowsText)
{
    writeFav(QStringLiteral("Guide \u2013 Part 1.htm"), "x");
    // The declaration says ISO-8859-1 while the link name and its target both hold the raw byte
    // 0x96.
    const QByteArray toc = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<QX_Master>\r\n<QX_Books>\r\n"
        + linkEntry("Guide \x96 Part 1", "htm", "Guide \x96 Part 1.htm") + "</QX_Books>\r\n</QX_Master>\r\n";
    writeFav(QStringLiteral("QX_TOC.xml"), toc);
    auto engine = make();
    ASSERT_TRUE(run(*engine));
    // The report gives the name decoded as U+2013, matching the file written under that name.
    const QString name = QStringLiteral("Guide \u2013 Part 1");
    const QList<ReportEntry> expected = {
        {name, name, fav + QStringLiteral("Guide \u2013 Part 1.htm"), QStringLiteral("OK")}};
    EXPECT_EQ(entriesOnDisk(engine->reportXmlPath()), expected);
    EXPECT_EQ(engine->badLinkCount(), 0);
}
