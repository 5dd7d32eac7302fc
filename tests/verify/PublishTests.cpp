/*
 * Tests what the verification engine does once the walk is over: saving the report XML, turning it
 * into an HTML page with the server's style sheet, filing the page under a reports book in the
 * favourites, asking the final question and starting the viewer. Each test writes a favourites
 * table of contents, builds an engine with make() and runs it. It then checks the boxes shown, the
 * calls recorded on the store, and the files left in the Verification_Report folder. Style sheets
 * that reach outside their document, declare more than short text entities, hold script or exceed
 * the read limit must fail with a single transform box. A report that cannot be saved, a read-only
 * favourites folder, or a stop while the report is made must leave nothing filed.
 */
#include "VerifyFixture.h"
#include "support/Permissions.h"

#include "platform/process/ExitCleanup.h"
#include "platform/process/PendingWork.h"
#include "support/SlowSheet.h"

#include <QSaveFile>

namespace {

// The reports book's name; bookNameOfAcro is compared with it to show that the store's new book
// was renamed on disk.
const QString kReports = QStringLiteral("User Favorites Verification Reports");
// Title of the final question box, which each successful run shows last.
const QString kFinal = QStringLiteral("User Favorites Verification");

// Reads QX_TOC.xml afresh from disk and returns the Book_Name of the book whose Book_Acro is acro.
// It returns "<unreadable>" when the file does not load and an empty string when no book matches,
// so a failed expectation tells the two apart.
QString bookNameOfAcro(const QString& tocPath, const QString& acro)
{
    qx::xml::Document doc;
    if (!doc.load(tocPath, qx::ReadLimits{}))
        return QStringLiteral("<unreadable>");
    const auto node =
        doc.selectSingleNode(QStringLiteral("QX_Master/QX_Books/Book[Book_Acro='%1']/Book_Name").arg(acro));
    return node.isNull() ? QString() : node.text();
}

// Three cases. With no reports book, the store creates one, and the engine renames it and files
// under the store's acronym, QXR1. With the book present, the store is asked for nothing but the
// filing, and QX_TOC.xml is left untouched. When the store names its book otherwise, a rename box
// is shown and the report is filed under an empty acronym.
TEST_F(CVerifyUserFavTest, FilingCreatesTheReportsBookOnlyWhenItIsMissing)
{
    const struct {
        const char* name;
        QByteArray extraBook;  // already in QX_TOC.xml
        QByteArray storeAdds;  // what AddNodeToFav writes into QX_TOC.xml
        QString acronym;       // the acronym the report is filed under
        // Whether AddNodeToFav is expected among the store calls, and so whether QX_TOC.xml may
        // change on disk.
        bool storeCreatesBook;
        QStringList renameBox;  // titles of boxes before the final question
    } cases[] = {
        {"missing", {}, kStoreBook, QStringLiteral("QXR1"), true, {}},
        {"present",
         bookEntry("User Favorites Verification Reports", "R.xml", "REP"),
         kStoreBook,
         QStringLiteral("REP"),
         false,
         {}},
        // The store names its book otherwise: nothing to rename, nothing found, empty acronym.
        {"renamedByStore",
         {},
         "<Book><Book_Name>Something Else</Book_Name><Book_Acro>SE</Book_Acro></Book>",
         QString(),
         true,
         {QStringLiteral("CVerifyUserFav::ChangeReportsNodeName()")}},
    };
    // Each case rewrites the TOC, clears the recorded calls and boxes, and uses a new engine, so
    // no case sees another's book.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString tocPath = writeToc(linkEntry("Good", "htm", "good.htm") + c.extraBook);
        writeFav(QStringLiteral("R.xml"), bookFile("User Favorites Verification Reports", "htm", "r.htm", {}));
        QByteArray storeAdds = c.storeAdds;
        // storeAdds is a local copy captured by value, so the handler keeps its own bytes for as
        // long as the store holds it.
        state->onAddNodeToFav = [this, storeAdds](const QString&) { storeAddsBook(storeAdds); };
        state->storeCalls.clear();
        boxes.clear();
        auto engine = make();
        // Read before the run so that the "present" case can show the file was not rewritten.
        const QByteArray before = qx::test::TempDir::read(tocPath);
        ASSERT_TRUE(run(*engine));

        const QString name = engine->reportFileName();
        QStringList expectedCalls;
        if (c.storeCreatesBook)
            expectedCalls << QStringLiteral("AddNodeToFav ") + CVerifyUserFav::kFavoritesLink;
        // The filing call's form is acronym|Verification_Report\name.html|name|1. With an empty
        // acronym the call begins "AddBookFileToFav |".
        expectedCalls << QStringLiteral("AddBookFileToFav %1|Verification_Report\\%2.html|%2|1").arg(c.acronym, name);
        EXPECT_EQ(state->storeCalls, expectedCalls);
        // The viewer's target is the acronym, "@qx@", then the report's file name, for example
        // "QXR1@qx@" followed by the name.
        EXPECT_EQ(engine->reportTarget(), c.acronym + QStringLiteral("@qx@") + name);
        EXPECT_EQ(boxTitles(), c.renameBox + QStringList{kFinal});

        // One check per outcome: unchanged bytes when the book was already there, kReports under
        // the given acronym when the store created it, and the store's own "Something Else" left
        // as it was when no acronym was found.
        if (!c.storeCreatesBook)
            EXPECT_EQ(qx::test::TempDir::read(tocPath), before);  // not saved
        else if (!c.acronym.isEmpty())
            EXPECT_EQ(bookNameOfAcro(tocPath, c.acronym), kReports);  // renamed on disk
        else
            EXPECT_EQ(bookNameOfAcro(tocPath, QStringLiteral("SE")), QStringLiteral("Something Else"));
    }
}

// The first run's store creates the book and the engine renames it to kReports under QXR1. The
// second run finds that book by name, so its only store call is the filing under QXR1.
TEST_F(CVerifyUserFavTest, SecondRunFindsTheBookTheFirstRunRenamed)
{
    writeToc(linkEntry("Good", "htm", "good.htm"));
    ASSERT_TRUE(run(*make()));
    state->storeCalls.clear();
    // The report's file name carries the clock to the second, so without this step the second run
    // would reuse the first run's name.
    now = now.addSecs(1);
    auto engine = make();
    ASSERT_TRUE(run(*engine));
    EXPECT_EQ(state->storeCalls.size(), 1);
    EXPECT_TRUE(state->storeCalls[0].startsWith(QStringLiteral("AddBookFileToFav QXR1|")));
    // Two runs, each leaving its .xml and .html.
    EXPECT_EQ(reportFolderFiles().size(), 4);
}

// Without the sheet the run fails with one transform box. Only the report XML stays in the folder,
// still holding the walk's single entry, and nothing is filed.
TEST_F(CVerifyUserFavTest, MissingStyleSheetIsReportedAndNothingIsFiled)
{
    writeToc(linkEntry("Good", "htm", "good.htm"));
    QFile::remove(server + QStringLiteral("Docs/_Global Information/UserFav/QX_VerifyReport.xsl"));
    auto engine = make();
    EXPECT_FALSE(run(*engine));
    ASSERT_EQ(boxes.boxes().size(), 1);
    const auto& box = boxes.boxes()[0];
    const QString xsl = server + QStringLiteral("Docs/_Global Information/UserFav/QX_VerifyReport.xsl");
    EXPECT_EQ(box.text,
              QStringLiteral("Error in transforming report Xml to HTML -2147220483: Could not open the file.:: ")
                  + xsl);
    EXPECT_EQ(box.title, QStringLiteral("CVerifyUserFav::TransformRprtXmltoHTML"));
    EXPECT_EQ(box.icon, qx::BoxIcon::Information);
    // Only the .xml: no page was written.
    EXPECT_EQ(reportFolderFiles(), QStringList{engine->reportFileName() + QStringLiteral(".xml")});
    // The single link "Good" walked before the transform was tried.
    EXPECT_EQ(entriesOnDisk(engine->reportXmlPath()).size(), 1);  // the walk's report was saved
    EXPECT_TRUE(state->storeCalls.isEmpty());
}

// Each sheet in turn replaces the server's sheet. Each run must fail with one transform box whose
// text begins with resource string 1015, write no page and no outside file, and file nothing.
TEST_F(CVerifyUserFavTest, HostileStyleSheetsAreRefusedAndWriteNothing)
{
    // Lies outside the server's tree; if this file exists afterwards, the sheet has written
    // through exsl:document.
    const QString outside = tmp.path() + QStringLiteral("written-by-sheet.txt");
    const QString secret = tmp.write(QStringLiteral("secret.txt"), "<secret>s3cr3t</secret>");
    // The last sheet builds entity b from four copies of a, so its text grows by expansion alone.
    const QByteArray sheets[] = {
        // Writes a file through the EXSLT document extension.
        "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\""
        " xmlns:exsl=\"http://exslt.org/common\" extension-element-prefixes=\"exsl\">"
        "<xsl:template match=\"/\"><exsl:document href=\"" + outside.toUtf8() + "\">x</exsl:document>"
        "<html/></xsl:template></xsl:stylesheet>",
        // Reads a file outside its own folder tree.
        "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
        "<xsl:template match=\"/\"><html><xsl:value-of select=\"document('file://" + secret.toUtf8() +
            "')\"/></html></xsl:template></xsl:stylesheet>",
        // Declares an entity that reads a file, and one built of other entities.
        "<!DOCTYPE x [<!ENTITY a SYSTEM \"file://" + secret.toUtf8() + "\">]><xsl:stylesheet version=\"1.0\""
        " xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"><xsl:template match=\"/\">&a;</xsl:template>"
        "</xsl:stylesheet>",
        "<!DOCTYPE x [<!ENTITY a \"aaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]><xsl:stylesheet version=\"1.0\""
        " xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"><xsl:template match=\"/\">&b;</xsl:template>"
        "</xsl:stylesheet>",
    };
    writeToc(linkEntry("Good", "htm", "good.htm"));
    for (const QByteArray& sheet : sheets) {
        writeSheet(sheet);
        boxes.clear();
        auto engine = make();
        EXPECT_FALSE(run(*engine));
        ASSERT_EQ(boxes.boxes().size(), 1) << sheet.toStdString();
        EXPECT_EQ(boxes.boxes()[0].title, QStringLiteral("CVerifyUserFav::TransformRprtXmltoHTML"));
        EXPECT_TRUE(boxes.boxes()[0].text.startsWith(qx::LoadResString(1015) + QLatin1Char(' ')));
        // reportXmlPath is given in the favourites' form; host() gives the file system path, and
        // chop(4) drops ".xml" so that ".html" names the page that must not exist.
        QString html = host(engine->reportXmlPath());
        html.chop(4);
        EXPECT_FALSE(QFileInfo::exists(html + QStringLiteral(".html")));
        EXPECT_FALSE(QFileInfo::exists(outside));
        EXPECT_TRUE(state->storeCalls.isEmpty());
    }
}

// The commonest idiom of hand-written sheets declares `&nbsp;`: such a server sheet
// renders the report. One that declares anything else is refused with the box of an
// unreadable sheet (its number and title), whose description now says why.
TEST_F(CVerifyUserFavTest, ServerSheetWithNbspRendersOthersSayWhyTheyAreRefused)
{
    // A sheet that declares only nbsp renders. Its text output "[&nbsp;Good&nbsp;]" holds U+00A0,
    // which is written in UTF-8 as C2 A0 on each side of the name.
    writeToc(linkEntry("Good", "htm", "good.htm"));
    writeSheet(
        "<?xml version=\"1.0\"?>\n<!DOCTYPE xsl:stylesheet [<!ENTITY nbsp \"&#160;\">]>\n"
        "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
        "<xsl:output method=\"text\" encoding=\"UTF-8\"/><xsl:template match=\"/\">"
        "<xsl:for-each select=\"//QX_Link\">[&nbsp;<xsl:value-of select=\"Link_Name\"/>&nbsp;]</xsl:for-each>"
        "</xsl:template></xsl:stylesheet>");
    {
        auto engine = make();
        ASSERT_TRUE(run(*engine)) << boxTitles().join(QLatin1Char(',')).toStdString();
        QString html = host(engine->reportXmlPath());
        html.chop(4);
        EXPECT_EQ(qx::test::TempDir::read(html + QStringLiteral(".html")), QByteArray("[\xc2\xa0Good\xc2\xa0]"));
    }

    // Each refused declaration is appended to the unreadable-sheet text after the sheet's path and
    // ": ", so the box names its cause.
    const QString xsl = server + QStringLiteral("Docs/_Global Information/UserFav/QX_VerifyReport.xsl");
    const struct {
        const char* name;
        QByteArray doctype;
        const char* why;
    } cases[] = {
        {"external", "<!DOCTYPE xsl:stylesheet [<!ENTITY xxe SYSTEM \"file:///etc/hostname\">]>",
         "entity \"xxe\" not allowed: it refers to a file or address outside the document"},
        {"attribute default", "<!DOCTYPE xsl:stylesheet [<!ATTLIST xsl:stylesheet xmlns:p CDATA \"urn:p\">]>",
         "declaration not allowed: <!ATTLIST xsl:stylesheet xmlns:p ...>; a document may declare only short text entities"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeSheet(c.doctype + "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                               "<xsl:template match=\"/\"/></xsl:stylesheet>");
        writeToc(linkEntry("Good", "htm", "good.htm"));  // without the reports book the first run filed
        boxes.clear();
        auto engine = make();
        EXPECT_FALSE(run(*engine));
        ASSERT_EQ(boxes.boxes().size(), 1) << boxTitles().join(QLatin1Char(',')).toStdString();
        EXPECT_EQ(boxes.boxes()[0].text,
                  QStringLiteral("Error in transforming report Xml to HTML -2147220483: "
                                 "Could not open the file.:: ")
                      + xsl + QStringLiteral(": ") + QString::fromUtf8(c.why));
        EXPECT_EQ(boxes.boxes()[0].title, QStringLiteral("CVerifyUserFav::TransformRprtXmltoHTML"));
        EXPECT_EQ(boxes.boxes()[0].icon, qx::BoxIcon::Information);
    }
}

// A server sheet written for MSXML renders the report through msxsl:node-set; one that
// holds msxsl:script gets the box of a failed rendering, whose description says that
// the sheet holds code this program does not run, and where.
TEST_F(CVerifyUserFavTest, MicrosoftSheetsRenderUnlessTheyHoldScript)
{
    const QByteArray head =
        "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"\n"
        " xmlns:msxsl=\"urn:schemas-microsoft-com:xslt\" xmlns:user=\"urn:user\">\n"
        "<xsl:output method=\"text\"/>\n";
    // Builds a tree of row elements in a variable, turns it into a node set through msxsl:node-set
    // and sorts the rows by status, so "Bad" comes before "OK" whatever the order in the TOC.
    const QByteArray body =
        "<xsl:template match=\"/\"><xsl:variable name=\"rows\"><xsl:for-each select=\"//QX_Link\">"
        "<row s=\"{Status}\"><xsl:value-of select=\"Link_Name\"/></row></xsl:for-each></xsl:variable>"
        "<xsl:for-each select=\"msxsl:node-set($rows)/row\"><xsl:sort select=\"@s\"/>"
        "<xsl:value-of select=\"concat(., '=', @s, ';')\"/></xsl:for-each></xsl:template></xsl:stylesheet>";
    writeToc(linkEntry("Good", "htm", "good.htm") + linkEntry("Gone", "htm", "gone.htm"));
    // Gives Good a file, so Good is OK and Gone is Bad.
    writeFav(QStringLiteral("good.htm"), "x");
    writeSheet(head + body);
    {
        auto engine = make();
        ASSERT_TRUE(run(*engine)) << boxTitles().join(QLatin1Char(',')).toStdString();
        QString html = host(engine->reportXmlPath());
        html.chop(4);
        EXPECT_EQ(qx::test::TempDir::read(html + QStringLiteral(".html")), QByteArray("Gone=Bad;Good=OK;"));
    }

    const QByteArray script =
        "<msxsl:script language=\"VBScript\" implements-prefix=\"user\">Function F()\n"
        "End Function</msxsl:script>\n";
    writeSheet(head + script + body);
    writeToc(linkEntry("Good", "htm", "good.htm"));  // without the reports book the first run filed
    boxes.clear();
    auto engine = make();
    EXPECT_FALSE(run(*engine));
    ASSERT_EQ(boxes.boxes().size(), 1) << boxTitles().join(QLatin1Char(',')).toStdString();
    const QString xsl = server + QStringLiteral("Docs/_Global Information/UserFav/QX_VerifyReport.xsl");
    const QString expected = QStringLiteral(
        "Error in transforming report Xml to HTML 5: Invalid procedure call or "
        "argument: the style sheet contains an msxsl:script element with code "
        "(VBScript, line 4 of %1), which this program does not run");
    EXPECT_EQ(boxes.boxes()[0].text, expected.arg(xsl));
    EXPECT_EQ(boxes.boxes()[0].title, QStringLiteral("CVerifyUserFav::TransformRprtXmltoHTML"));
}

// A server sheet larger than the configured limit is refused from its size, with the
// same box.
TEST_F(CVerifyUserFavTest, ServerSheetOverTheLimitIsRefusedFromItsSize)
{
    // The limit is 64 × 1024 = 65536 bytes. The padding comment alone is that long, because
    // replacing "--" with "-x" keeps the length while leaving no "--" inside the XML comment.
    qx::suite::factory().readLimits = [] { return qx::ReadLimits{64 * 1024}; };
    writeToc(linkEntry("Good", "htm", "good.htm"));
    writeSheet(QByteArray(kCountSheet)
                   .replace("</xsl:stylesheet>",
                            "<!--" + QByteArray(64 * 1024, '-').replace("--", "-x") + "--></xsl:stylesheet>"));
    auto engine = make();
    EXPECT_FALSE(run(*engine));
    ASSERT_EQ(boxes.boxes().size(), 1);
    const QString xsl = server + QStringLiteral("Docs/_Global Information/UserFav/QX_VerifyReport.xsl");
    EXPECT_EQ(boxes.boxes()[0].text,
              QStringLiteral("Error in transforming report Xml to HTML -2147220483: "
                             "Could not open the file.:: ")
                  + xsl + QStringLiteral(": the file is larger than 64 KB, the most that is read"));
    EXPECT_EQ(boxes.boxes()[0].title, QStringLiteral("CVerifyUserFav::TransformRprtXmltoHTML"));
}

// The page is rendered while the report is saved: a report that cannot be saved is
// reported alone, under 1009, and no page of it is written or filed.
TEST_F(CVerifyUserFavTest, ReportThatCannotBeSavedIsReportedUnder1009AndNoPageIsWritten)
{
    // The report XML is replaced by a folder, so the run fails with a box beginning with resource
    // string 1009, writes no page and files nothing.
    writeToc(linkEntry("Good", "htm", "good.htm") + linkEntry("Gone", "htm", "gone.htm"));
    writeFav(QStringLiteral("good.htm"), "x");
    auto engine = make();
    // A folder takes the skeleton's place: the finished report cannot replace it.
    const QString xml = host(engine->reportXmlPath());
    ASSERT_TRUE(QFile::remove(xml));
    // The folder holds an entry, so it is not empty when the run tries to put the finished report
    // in its place.
    ASSERT_TRUE(QDir().mkpath(xml + QStringLiteral("/kept")));
    EXPECT_FALSE(run(*engine));
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_TRUE(boxes.boxes()[0].text.startsWith(qx::LoadResString(1009) + QLatin1Char(' ')));
    QString html = xml;
    html.chop(4);
    EXPECT_FALSE(QFileInfo::exists(html + QStringLiteral(".html")));
    EXPECT_TRUE(state->storeCalls.isEmpty());
}

// A text-output sheet shows that the page's bytes are exactly the transform's output:
// "Good=OK;Gone=Bad;" in TOC order.
TEST_F(CVerifyUserFavTest, TransformOutputIsWrittenUnchangedBesideTheXml)
{
    writeSheet(
        "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
        "<xsl:output method=\"text\"/><xsl:template match=\"/\">"
        "<xsl:for-each select=\"//QX_Link\"><xsl:value-of select=\"Link_Name\"/>=<xsl:value-of select=\"Status\"/>;"
        "</xsl:for-each></xsl:template></xsl:stylesheet>");
    // A folder named like a report file: only the file's own extension changes.
    state->location = tmp.mkdir(QStringLiteral("a.xml")) + QLatin1Char('/');
    fav = state->location;
    writeToc(linkEntry("Good", "htm", "good.htm") + linkEntry("Gone", "htm", "gone.htm"));
    writeFav(QStringLiteral("good.htm"), "x");
    auto engine = make();
    ASSERT_TRUE(run(*engine));
    QString html = host(engine->reportXmlPath());
    html.chop(4);
    EXPECT_EQ(qx::test::TempDir::read(html + QStringLiteral(".html")), QByteArray("Good=OK;Gone=Bad;"));
    // The final box names the page under the favourites folder, ending in ".html" and the line
    // break that follows it.
    EXPECT_TRUE(boxes.boxes().last().text.contains(fav + QStringLiteral("Verification_Report/")
                                                   + engine->reportFileName() + QStringLiteral(".html\r\n")));
}

// Pins the final box's text, with its leading blank, its "\r\n" pairs and no blank after "found:".
// One good link counts 0 bad links; gone.htm and lost.pdf are both absent and count 2.
TEST_F(CVerifyUserFavTest, FinalQuestionReadsExactly)
{
    const struct {
        QByteArray entries;
        const char* count;
    } cases[] = {
        {linkEntry("Good", "htm", "good.htm"), "0"},
        {linkEntry("Gone", "htm", "gone.htm") + linkEntry("Lost", "pdf", "lost.pdf"), "2"},
    };
    writeFav(QStringLiteral("good.htm"), "x");
    for (const auto& c : cases) {
        writeToc(c.entries);
        boxes.clear();
        auto engine = make();
        ASSERT_TRUE(run(*engine));
        ASSERT_EQ(boxes.boxes().size(), 1);
        const auto& box = boxes.boxes()[0];
        const QString html =
            fav + QStringLiteral("Verification_Report/") + engine->reportFileName() + QStringLiteral(".html");
        EXPECT_EQ(box.text,
                  QStringLiteral(" User Favorite Verification Report is generated\r\n\r\n"
                                 "The generated report is saved in:\r\n\r\n")
                      + html + QStringLiteral("\r\n\r\nNumber of bad links found:") + QLatin1String(c.count)
                      + QStringLiteral("\r\n\r\nDo you want to view the report now?"));
        EXPECT_EQ(box.title, kFinal);
        EXPECT_EQ(box.icon, qx::BoxIcon::None);
        EXPECT_EQ(box.buttons, qx::BoxButtons::YesNo);
    }
}

// The viewer gets exactly two arguments, "4" and the target. The target, trailing blank included,
// arrives whole, even though the client path holds blanks, quotes and a semicolon.
TEST_F(CVerifyUserFavTest, YesStartsTheViewerWithTheTargetAsOneArgument)
{
    // Blanks, quotes and a semicolon in the client path stay inert.
    state->clientPath = client = tmp.mkdir(QStringLiteral("my client; \"x\"")) + QLatin1Char('/');
    writeViewer();
    writeToc(linkEntry("Good", "htm", "good.htm"));
    boxes.queueAnswer(qx::BoxAnswer::Yes);
    auto engine = make();
    ASSERT_TRUE(run(*engine));
    const QString target = QStringLiteral("QXR1@qx@QX_VerifyReport_5_24_2006_10_30_45 ");
    EXPECT_EQ(engine->reportTarget(), target);
    EXPECT_EQ(viewerArgs(), QStringList({QStringLiteral("4"), target}));
    // viewerCommandLine is the plain joined text for display; viewerArgs is what the viewer
    // actually received.
    EXPECT_EQ(engine->viewerCommandLine(), client + QStringLiteral("bin\\StartApp.exe 4 ") + target);
    EXPECT_EQ(boxes.boxes().size(), 1);
}

TEST_F(CVerifyUserFavTest, NoStartsNothing)
{
    writeViewer();
    writeToc(linkEntry("Good", "htm", "good.htm"));
    boxes.queueAnswer(qx::BoxAnswer::No);
    auto engine = make();
    ASSERT_TRUE(run(*engine));
    EXPECT_TRUE(engine->viewerCommandLine().isEmpty());
    // No SettingsStore was created on a No answer.
    EXPECT_EQ(state->created.value(QStringLiteral("SettingsStore")), 0);
}

// No viewer was written, so a Yes answer leads to a second box from ShowReportInQX. The run still
// counts as produced.
TEST_F(CVerifyUserFavTest, MissingViewerIsReportedUnder1019)
{
    writeToc(linkEntry("Good", "htm", "good.htm"));
    boxes.queueAnswer(qx::BoxAnswer::Yes);
    auto engine = make();
    EXPECT_TRUE(run(*engine));  // the report was produced and offered
    ASSERT_EQ(boxes.boxes().size(), 2);
    EXPECT_EQ(boxes.boxes()[1].title, QStringLiteral("CVerifyUserFav::ShowReportInQX"));
    EXPECT_TRUE(boxes.boxes()[1].text.startsWith(QStringLiteral("Error in launching the QX Delivery Engine 53: ")));
}

class CVerifyUserFavPermissions : public CVerifyUserFavTest {};

// Favourites the user may not write: the run says that it cannot file its report, and
// the favourites file stays as it was.
TEST_F(CVerifyUserFavPermissions, ReadOnlyFavouritesFolderIsReportedAndKeepsTheFavouritesFile)
{
    // Skipped where permissionsBind reports that file permissions do not restrict this process.
    if (!qx::test::permissionsBind())
        GTEST_SKIP() << qx::test::kPermissionsRunAsUser;
    const QString tocPath = writeToc(linkEntry("Good", "htm", "good.htm"));
    // Made while still writable, so the run finds its report folder and fails only when filing
    // into the favourites.
    QDir().mkpath(fav + QStringLiteral("Verification_Report"));
    const QByteArray before = qx::test::TempDir::read(tocPath);
    state->onAddNodeToFav = {};  // a store that cannot write either
    // Owner read and execute only: fav can be listed and read, but nothing can be created, renamed
    // or removed in it.
    QFile::setPermissions(fav, QFile::ReadOwner | QFile::ExeOwner);
    auto engine = make();
    const bool produced = run(*engine);
    // Restored before any expectation, so a failing ASSERT cannot leave the temporary folder
    // unwritable.
    QFile::setPermissions(fav, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_FALSE(produced);
    ASSERT_EQ(boxTitles(), QStringList{QStringLiteral("CVerifyUserFav::AddVerifReporttoFav")});
    const QString text = boxes.boxes()[0].text;
    // Resource string 1016, then " 70: ", then a message that names the favourites folder without
    // its trailing slash.
    EXPECT_TRUE(text.startsWith(qx::LoadResString(1016) + QStringLiteral(" 70: "))) << text.toStdString();
    EXPECT_TRUE(text.contains(fav.chopped(1))) << text.toStdString();
    EXPECT_EQ(qx::test::TempDir::read(tocPath), before);
    EXPECT_TRUE(state->storeCalls.isEmpty());
}

// The shipped sample sheet escapes the user's name, shows the fixture's date and time, and puts
// the totals first, then the bad links, then the full list.
TEST_F(CVerifyUserFavTest, SampleStyleSheetPutsTotalsAndBadLinksFirst)
{
    QFile sample(QStringLiteral(QX_SOURCE_DIR "/sample/server/Docs/_Global Information/UserFav/QX_VerifyReport.xsl"));
    ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
    writeSheet(sample.readAll());
    state->userName = QStringLiteral("Ann & <Bob>");
    writeFav(QStringLiteral("good.htm"), "x");
    writeFav(QStringLiteral("Guide.xml"), bookFile("Guide", "htm", "good.htm", heading("H1", "Intro", "good.htm")));
    writeToc(linkEntry("Good page", "htm", "good.htm") + linkEntry("Gone page", "htm", "gone.htm")
             + bookEntry("Guide", "Guide.xml"));
    auto engine = make();
    ASSERT_TRUE(run(*engine));
    QString htmlPath = host(engine->reportXmlPath());
    htmlPath.chop(4);
    const QString html = QString::fromUtf8(qx::test::TempDir::read(htmlPath + QStringLiteral(".html")));
    EXPECT_TRUE(html.contains(QStringLiteral("Ann &amp; &lt;Bob&gt;")));
    EXPECT_TRUE(html.contains(QStringLiteral("5/24/2006")));
    EXPECT_TRUE(html.contains(QStringLiteral("10:30:45 AM")));
    const qsizetype totals = html.indexOf(QStringLiteral("Links checked"));
    const qsizetype firstGone = html.indexOf(QStringLiteral("Gone page"));
    const qsizetype firstGood = html.indexOf(QStringLiteral("Good page"));
    EXPECT_GE(totals, 0);
    EXPECT_LT(totals, firstGone);
    EXPECT_LT(firstGone, firstGood);  // bad links come first
    // Location and name, in the bad list and again in the full list.
    EXPECT_EQ(html.count(QStringLiteral("Gone page")), 4);
    EXPECT_EQ(html.count(QStringLiteral("Good page")), 2);
    EXPECT_FALSE(html.contains(QStringLiteral("http://"))) << "no external resources";
    // A browser may break a line after a hyphen: a location's arrows show non-breaking ones.
    EXPECT_TRUE(html.contains(QStringLiteral("Guide\u2011\u2011&gt;Intro")));
    EXPECT_FALSE(html.contains(QStringLiteral("--&gt;")));
    EXPECT_FALSE(html.contains(QStringLiteral("https://")));
}

}  // namespace

namespace {

// An acronym that the viewer could take for an option is not handed to it.
TEST_F(CVerifyUserFavTest, ATargetThatLooksLikeAnOptionIsNotGivenToTheViewer)
{
    // A reports book whose acronym is "--help" gives a target beginning "--". The run offers the
    // report, but the viewer is refused with a second box that quotes the target. No argv.txt
    // exists afterwards, so the viewer was never started.
    writeViewer();
    writeToc(linkEntry("Good", "htm", "good.htm")
             + bookEntry("User Favorites Verification Reports", "R.xml", "--help"));
    writeFav(QStringLiteral("R.xml"), bookFile("User Favorites Verification Reports", "htm", "r.htm", {}));
    boxes.queueAnswer(qx::BoxAnswer::Yes);
    auto engine = make();
    EXPECT_TRUE(run(*engine));  // produced and offered; only the viewer is refused
    ASSERT_EQ(boxes.boxes().size(), 2);
    EXPECT_EQ(boxes.boxes()[1].title, QStringLiteral("CVerifyUserFav::ShowReportInQX"));
    EXPECT_TRUE(boxes.boxes()[1].text.startsWith(QStringLiteral("Error in launching the QX Delivery Engine 5: ")));
    EXPECT_TRUE(boxes.boxes()[1].text.contains(QStringLiteral("\"--help@qx@")));
    EXPECT_TRUE(engine->viewerCommandLine().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(client + QStringLiteral("argv.txt")));
}

}  // namespace

// A stop asked for while the run waits for its report to be saved or its page made, or
// the process ending then: the sheet and the saves end early, no box is shown, nothing is
// filed, and no report file is left (the report, its page, a save's temporary), not even
// the skeleton the run began with.
TEST_F(CVerifyUserFavTest, AStopWhileTheReportIsMadeFilesNothingAndLeavesNoReportFile)
{
    // atWait picks which of the run's waits is stopped: 1 for the report's save, 2 for its page.
    // The third case runs every exit cleanup at the page's wait, as the process would on ending.
    const struct {
        const char* name;
        int atWait;  // 1: the report's save; 2: its page
        std::function<void(qx::PendingWork&)> stop;
    } cases[] = {
        {"while the report is saved", 1, [](qx::PendingWork& work) { work.requestStop(); }},
        {"while its page is made", 2, [](qx::PendingWork& work) { work.requestStop(); }},
        {"as the process ends", 2, [](qx::PendingWork&) { qx::ExitCleanup::runAll(); }},
    };
    // A slow sheet keeps the transform busy long enough for the stop to land while it runs.
    writeSheet(qx::test::slowSheet());
    writeToc(linkEntry("Good", "htm", "good.htm") + linkEntry("Gone", "htm", "gone.htm"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        state->storeCalls.clear();
        // A new second for each case gives each run's report a name of its own.
        now = now.addSecs(1);
        auto engine = make();
        // The skeleton exists as soon as the engine is made; the checks below show that the
        // stopped run removes it.
        ASSERT_TRUE(QFileInfo::exists(engine->reportPaths().xml));  // the skeleton
        int waits = 0;
        // Called each time the run waits on pending work. The counter picks the wait to stop, and
        // work.wait() then lets the stopped work end before the run goes on.
        engine->Waiting = [&](qx::PendingWork& work) {
            if (++waits == c.atWait)
                c.stop(work);
            work.wait();
        };
        EXPECT_FALSE(run(*engine));
        // The run waited no more after the stop.
        EXPECT_EQ(waits, c.atWait);
        EXPECT_TRUE(boxes.boxes().isEmpty()) << boxTitles().join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(state->storeCalls.isEmpty()) << state->storeCalls.join(QLatin1Char(' ')).toStdString();
        // Hidden entries are listed too, so no dot-named leftover escapes the check.
        EXPECT_EQ(QDir(fav + QStringLiteral("Verification_Report")).entryList(QDir::Files | QDir::Hidden),
                  QStringList());
        // The engine reports no report file written, for either the XML or the page.
        EXPECT_EQ(engine->writtenReportFiles().xml, QString());
        EXPECT_EQ(engine->writtenReportFiles().html, QString());
    }
}
