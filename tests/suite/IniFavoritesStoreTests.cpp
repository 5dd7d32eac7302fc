/*
 * Tests the favourites store that the ini suite factory builds, driving it only through
 * AddNodeToFav, AddBookFileToFav and GetCompleteFilePath. Each test points Corvane.ini in a
 * temporary directory at a Favorites/ folder and at the server /srv/qx, lays out QX_TOC.xml and
 * book files there, calls the store, then reloads the XML from disk and checks it. Settings are
 * written with QSettings before the store is asked for, and every store() call gets a new store,
 * so each call works from the configuration as the test last left it. Refused calls are checked by
 * error number and description, by comparing file bytes, and by comparing folder listings taken
 * before and after.
 */
#include "suite/IniSuite.h"
#include "suite/SuiteFactory.h"

#include "support/TempDir.h"

#include "platform/Error.h"
#include "platform/xml/Xml.h"
#include "support/ErrorNumber.h"
#include "support/FailingReads.h"
#include "support/FileSizeLimit.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <cerrno>

#include <gtest/gtest.h>

using qx::test::errorNumberOf;

namespace qx::suite {
namespace {

// Four fields separated by "@qx@". The tests expect the last field to become the new book's name
// (kNewBook), and the "three fields" case below shows that fewer fields are refused.
const QString kLink =
    QStringLiteral("QXT@qx@dadede@qx@Corvane Administration Utility@qx@Verifying User Favorites Link");
const QString kNewBook = QStringLiteral("Verifying User Favorites Link");

// A favourites file with one real book (acronym CAG, book file AdminGuide.xml) and one FullLink
// entry (QXUB1). The comment in it must survive every rewrite, and new acronyms must not reuse
// QXUB1.
const QByteArray kFavorites = R"(<?xml version="1.0"?>
<!-- kept -->
<QX_Master>
  <QX_Books>
    <Book>
      <Book_Name>Admin Guide</Book_Name>
      <Book_File>AdminGuide.xml</Book_File>
      <Book_Acro>CAG</Book_Acro>
    </Book>
    <Book>
      <Book_Name>Start page</Book_Name>
      <Book_File type="FullLink">Docs\index.htm</Book_File>
      <Book_Acro>QXUB1</Book_Acro>
    </Book>
  </QX_Books>
</QX_Master>
)";

// The book file for CAG. It has one heading with an attribute the store does not use ("extra") and
// a comment, both of which filing must keep.
const QByteArray kAdminGuide = R"(<?xml version="1.0"?>
<Book_Master>
  <Book>
    <Book_Name>Admin Guide</Book_Name>
    <Book_File type="FullLink">Docs\guide\index.htm</Book_File>
  </Book>
  <!-- headings -->
  <Book_Headings>
    <Heading level="H1" type="FullLink" extra="kept">
      <HName>Intro</HName>
      <HFile>Docs\guide\intro.htm#top</HFile>
    </Heading>
  </Book_Headings>
</Book_Master>
)";

// Members are initialised in declaration order, so dir must come before config and favorites,
// which are derived from it, and config before suite, which is built from it. Reordering the
// fields would hand iniSuiteFactory an empty path.
class FavoritesStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The QSettings object is destroyed when SetUp returns, which writes both values to disk
        // before the test body builds a store.
        QSettings s(config, QSettings::IniFormat);
        s.setValue(QStringLiteral("FavoritesFolder/Location"), favorites);
        s.setValue(QStringLiteral("ServerSettings/CurrentServer"), QStringLiteral("/srv/qx"));
    }

    // A new store per call, so no state from an earlier call can hide what the last write put on
    // disk.
    std::unique_ptr<FavoritesStore> store() const { return suite.favoritesStore(); }

    static xml::Document load(const QString& path)
    {
        xml::Document doc;
        // EXPECT, not ASSERT, because ASSERT cannot be used in a function that returns a value. A
        // failed load still returns the empty document, and the checks that follow then fail on
        // it.
        EXPECT_TRUE(doc.load(path, qx::ReadLimits{})) << path.toStdString() << ": " << doc.parseError().toStdString();
        return doc;
    }
    static QString textAt(const xml::Document& doc, const QString& xpath)
    {
        const xml::Node n = doc.selectSingleNode(xpath);
        return n.isNull() ? QStringLiteral("<none>") : n.text();
    }
    QString acronymOf(const QString& bookName) const
    {
        // Finds the acronym of the book with this name in the QX_TOC.xml the store wrote. It is
        // used for books the store created, whose acronym the test cannot know in advance.
        return textAt(load(favorites + QStringLiteral("QX_TOC.xml")),
                      QStringLiteral("QX_Master/QX_Books/Book[Book_Name='%1']/Book_Acro").arg(bookName));
    }
    void fileReport(const QString& acronym, const QString& path, const QString& name)
    {
        // Copies are needed because AddBookFileToFav takes non-const references; the repair test
        // shows that the acronym can be written back. Every filing here passes a kind of 1.
        QString a = acronym, p = path, n = name;
        qint32 kind = 1;
        store()->AddBookFileToFav(a, p, n, kind);
    }

    // The temporary directory holding the configuration and the favourites folder for one test.
    test::TempDir dir;
    QString config = dir.file(QStringLiteral("Corvane.ini"));
    // Ends in "/", so file names are appended straight to it, as in favorites + "QX_TOC.xml". The
    // repair and refusal loops reassign it to a new folder for each case.
    QString favorites = dir.file(QStringLiteral("Favorites/"));
    // Built once per test; stores taken from it read Corvane.ini again, which is why later
    // QSettings writes in a test still take effect.
    SuiteFactory suite = iniSuiteFactory(config);
};

TEST_F(FavoritesStoreTest, CompleteFilePathIsBelowTheCurrentServer)
{
    // "/srv/qx" has no trailing separator and gets a backslash added. "/srv/qx/" and "D:\QX\"
    // already end in one and are used as they are. An empty server leaves the reference as the
    // whole result.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("/srv/qx"), QStringLiteral("/srv/qx\\Docs\\a.htm#x")},
        {QStringLiteral("/srv/qx/"), QStringLiteral("/srv/qx/Docs\\a.htm#x")},
        {QStringLiteral("D:\\QX\\"), QStringLiteral("D:\\QX\\Docs\\a.htm#x")},
        {QString(), QStringLiteral("Docs\\a.htm#x")},
    };
    for (const auto& [server, expected] : cases) {
        // The temporary QSettings is destroyed at the end of this statement, so the value is on
        // disk before store() reads it.
        QSettings(config, QSettings::IniFormat).setValue(QStringLiteral("ServerSettings/CurrentServer"), server);
        QString reference = QStringLiteral("Docs\\a.htm#x");
        EXPECT_EQ(store()->GetCompleteFilePath(reference), expected);
        // The reference is passed by non-const reference but must come back unchanged.
        EXPECT_EQ(reference, QStringLiteral("Docs\\a.htm#x"));
    }
}

TEST_F(FavoritesStoreTest, NewBookKeepsExistingEntriesAndGetsItsOwnBookFile)
{
    // The favourites file is written first, so the new book is added to an existing file rather
    // than to one the store creates.
    dir.write(QStringLiteral("Favorites/QX_TOC.xml"), kFavorites);
    // QXUB2.xml is on disk but named by no entry. The new book file must take another name and
    // leave this file's bytes alone.
    dir.write(QStringLiteral("Favorites/QXUB2.xml"), "<someone_elses/>");
    store()->AddNodeToFav(kLink);

    const xml::Document toc = load(favorites + QStringLiteral("QX_TOC.xml"));
    EXPECT_TRUE(toc.toXml().contains("<!-- kept -->"));
    // Three children: the two original books plus the new one, appended last.
    EXPECT_EQ(toc.selectSingleNode(QStringLiteral("QX_Master/QX_Books")).childNodes().size(), 3);
    EXPECT_EQ(textAt(toc, QStringLiteral("QX_Master/QX_Books/Book[1]/Book_Acro")), QStringLiteral("CAG"));
    EXPECT_EQ(textAt(toc, QStringLiteral("QX_Master/QX_Books/Book[2]/Book_File")), QStringLiteral("Docs\\index.htm"));

    const xml::Node added = toc.selectSingleNode(QStringLiteral("QX_Master/QX_Books/Book[3]"));
    ASSERT_FALSE(added.isNull());
    EXPECT_EQ(added.childElement(QStringLiteral("Book_Name")).text(), kNewBook);
    const QString acronym = added.childElement(QStringLiteral("Book_Acro")).text();
    EXPECT_FALSE(acronym.isEmpty());
    EXPECT_NE(acronym, QStringLiteral("QXUB1"));
    const xml::Node bookFile = added.childElement(QStringLiteral("Book_File"));
    // The favourites entry for the new book carries no type attribute, unlike the FullLink entry
    // beside it.
    EXPECT_FALSE(bookFile.attribute(QStringLiteral("type")).has_value());
    EXPECT_NE(bookFile.text(), QStringLiteral("QXUB2.xml"));
    EXPECT_EQ(test::TempDir::read(favorites + QStringLiteral("QXUB2.xml")), QByteArray("<someone_elses/>"));

    const xml::Document book = load(favorites + bookFile.text());
    EXPECT_EQ(textAt(book, QStringLiteral("Book_Master/Book/Book_Name")), kNewBook);
    const xml::Node ownLink = book.selectSingleNode(QStringLiteral("Book_Master/Book/Book_File"));
    ASSERT_FALSE(ownLink.isNull());
    const auto type = ownLink.attribute(QStringLiteral("type"));
    ASSERT_TRUE(type.has_value());
    // The book file's own Book_File must be typed, but not as FullLink.
    EXPECT_NE(*type, QStringLiteral("FullLink"));
    // The book's own link must not count as a bad link in the next verification.
    EXPECT_TRUE(QFileInfo(favorites + QString(ownLink.text()).replace(QLatin1Char('\\'), QLatin1Char('/'))).isFile());
    // The headings element must be present even while it is empty, so that later filings have a
    // place to append to.
    const xml::Node headings = book.selectSingleNode(QStringLiteral("Book_Master/Book_Headings"));
    ASSERT_FALSE(headings.isNull());
    EXPECT_TRUE(headings.childNodes().isEmpty());
}

TEST_F(FavoritesStoreTest, FavoritesFileAndFolderAreCreatedWhenMissing)
{
    // Neither the folder nor QX_TOC.xml exists yet, so the first call must create both, with
    // QX_Master as the root.
    store()->AddNodeToFav(kLink);
    // The name contains the XML special characters < & > and '. It must be escaped on writing and
    // read back exactly.
    store()->AddNodeToFav(QStringLiteral("a@qx@b@qx@c@qx@Second <&> 'book'"));

    const xml::Document toc = load(favorites + QStringLiteral("QX_TOC.xml"));
    EXPECT_EQ(toc.documentElement().nodeName(), QStringLiteral("QX_Master"));
    const QString first = acronymOf(kNewBook);
    const QString second = textAt(toc, QStringLiteral("QX_Master/QX_Books/Book[2]/Book_Acro"));
    EXPECT_EQ(textAt(toc, QStringLiteral("QX_Master/QX_Books/Book[2]/Book_Name")), QStringLiteral("Second <&> 'book'"));
    EXPECT_FALSE(first.isEmpty());
    EXPECT_FALSE(second.isEmpty());
    // The two books created in a row must differ in both acronym and book file.
    EXPECT_NE(first, second);
    EXPECT_NE(textAt(toc, QStringLiteral("QX_Master/QX_Books/Book[1]/Book_File")),
              textAt(toc, QStringLiteral("QX_Master/QX_Books/Book[2]/Book_File")));
}

TEST_F(FavoritesStoreTest, FiledPagesBecomeLevelOneHeadingsInOrder)
{
    store()->AddNodeToFav(kLink);
    const QString acronym = acronymOf(kNewBook);
    // Four filings of two pages. Filing Report_1 again replaces its name, "Report one", but keeps
    // its first place, so the order stays Report_1 before R {2}.
    fileReport(acronym, QStringLiteral("Verification_Report\\Report_1.html"), QStringLiteral("Report_1"));
    // The name's two leading spaces are trimmed, as the expected HName "R {2} & <b>" shows, while
    // the path keeps its braces, ampersand and angle brackets.
    fileReport(acronym, QStringLiteral("Verification_Report\\R {2} & <b>.html"), QStringLiteral("  R {2} & <b>"));
    // Filing a page again keeps one entry for it, under the latest name.
    fileReport(acronym, QStringLiteral("Verification_Report\\Report_1.html"), QStringLiteral("Report_1"));
    fileReport(acronym, QStringLiteral("Verification_Report\\Report_1.html"), QStringLiteral("Report one"));

    // Book[1] is the new book, because the favourites file was created here and holds only this
    // one.
    const QString bookPath = favorites
        + textAt(load(favorites + QStringLiteral("QX_TOC.xml")),
                 QStringLiteral("QX_Master/QX_Books/Book[1]/Book_File"));
    const xml::Document book = load(bookPath);
    const QList<xml::Node> headings = book.selectSingleNode(QStringLiteral("Book_Master/Book_Headings")).childNodes();
    ASSERT_EQ(headings.size(), 2);
    const std::pair<QString, QString> expected[] = {
        {QStringLiteral("Report one"), QStringLiteral("Verification_Report\\Report_1.html")},
        {QStringLiteral("R {2} & <b>"), QStringLiteral("Verification_Report\\R {2} & <b>.html")},
    };
    for (int i = 0; i < 2; ++i) {
        const xml::Node h = headings[i];
        EXPECT_EQ(h.attribute(QStringLiteral("level")), QStringLiteral("H1"));
        EXPECT_EQ(h.attribute(QStringLiteral("type")), QStringLiteral("htm"));
        EXPECT_EQ(h.childElement(QStringLiteral("HName")).text(), expected[i].first);
        EXPECT_EQ(h.childElement(QStringLiteral("HFile")).text(), expected[i].second);
    }
}

TEST_F(FavoritesStoreTest, FilingIntoAnExistingBookKeepsWhatItHolds)
{
    dir.write(QStringLiteral("Favorites/QX_TOC.xml"), kFavorites);
    dir.write(QStringLiteral("Favorites/AdminGuide.xml"), kAdminGuide);
    // Filing into a book file the store did not make: the test reads the result straight from
    // AdminGuide.xml.
    fileReport(QStringLiteral("CAG"), QStringLiteral("notes\\new.htm"), QStringLiteral("New"));

    const xml::Document book = load(favorites + QStringLiteral("AdminGuide.xml"));
    EXPECT_TRUE(book.toXml().contains("<!-- headings -->"));
    EXPECT_EQ(textAt(book, QStringLiteral("Book_Master/Book/Book_File/@type")), QStringLiteral("FullLink"));
    EXPECT_EQ(textAt(book, QStringLiteral("Book_Master/Book_Headings/Heading[1]/@extra")), QStringLiteral("kept"));
    EXPECT_EQ(textAt(book, QStringLiteral("Book_Master/Book_Headings/Heading[1]/HName")), QStringLiteral("Intro"));
    // The second heading at level H1 is the new one, appended after the existing Intro heading.
    EXPECT_EQ(textAt(book, QStringLiteral("Book_Master/Book_Headings/*[@level='H1'][2]/HName")), QStringLiteral("New"));
    EXPECT_EQ(textAt(book, QStringLiteral("Book_Master/Book_Headings/*[@level='H1'][2]/HFile")),
              QStringLiteral("notes\\new.htm"));
}

// A book file larger than [Limits] MaxFileSize is not read, as no other file is: filing
// into it fails and leaves it as it is, not set aside and made anew as a broken one.
TEST_F(FavoritesStoreTest, FilingIntoABookLargerThanTheLimitLeavesItAlone)
{
    // Sets the file size limit in the configuration; the ScopedFactory on the next line makes
    // reads use it.
    QSettings(config, QSettings::IniFormat).setValue(QStringLiteral("Limits/MaxFileSize"), 1);
    const ScopedFactory configured(suite);  // the limits every read takes
    dir.write(QStringLiteral("Favorites/QX_TOC.xml"), kFavorites);
    QByteArray large = kAdminGuide;
    // Pads the book file with a comment of 1100 × 1024 = 1,126,400 bytes, which carries it past
    // the limit set above.
    large.append("<!-- " + QByteArray(1100 * 1024, 'x') + " -->\n");
    dir.write(QStringLiteral("Favorites/AdminGuide.xml"), large);

    EXPECT_EQ(errorNumberOf(
                  [&] { fileReport(QStringLiteral("CAG"), QStringLiteral("notes\\new.htm"), QStringLiteral("New")); }),
              err::InvalidProcedureCall);
    // The oversized book file is left byte for byte as it was.
    EXPECT_EQ(test::TempDir::read(favorites + QStringLiteral("AdminGuide.xml")), large);
    // No copy of the book file was set aside and no new book file was made; only the two original
    // files remain.
    EXPECT_EQ(QDir(favorites).entryList(QDir::Files),
              QStringList({QStringLiteral("AdminGuide.xml"), QStringLiteral("QX_TOC.xml")}));
}

// A book file from Windows, labelled ISO-8859-1 with windows-1252 text and CR LF line
// ends, stays so when the store files a page in it: the en dash typed there (0x96) is
// still one, nothing else of the file changes, and the new heading is written alike.
TEST_F(FavoritesStoreTest, FilingIntoAWindowsBookFileKeepsItsEncodingAndLineEnds)
{
    // Builds a Windows-style book file by relabelling its encoding and putting byte 0x96 into a
    // heading name.
    QByteArray book = kAdminGuide;
    book.replace("<?xml version=\"1.0\"?>", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>");
    book.replace("<HName>Intro</HName>", "<HName>Intro \x96 first steps</HName>");
    // Line ends are converted last, so every line, including the ones just changed, ends in CR LF.
    book.replace("\n", "\r\n");
    dir.write(QStringLiteral("Favorites/QX_TOC.xml"), kFavorites);
    dir.write(QStringLiteral("Favorites/AdminGuide.xml"), book);
    // The name contains U+2013; the expected bytes below hold it as the single byte 0x96.
    fileReport(QStringLiteral("CAG"), QStringLiteral("notes\\new.htm"), QStringLiteral("Report \u2013 May"));

    const QByteArray saved = test::TempDir::read(favorites + QStringLiteral("AdminGuide.xml"));
    // The new heading is indented four spaces like its siblings, and every line of it ends in CR
    // LF.
    const QByteArray heading =
        "    <Heading level=\"H1\" type=\"htm\">\r\n      <HName>Report \x96 May</HName>\r\n"
        "      <HFile>notes\\new.htm</HFile>\r\n    </Heading>\r\n";
    QByteArray expected = book;
    // The heading is inserted just before the closing Book_Headings tag; every other byte must
    // match the original file.
    expected.replace("  </Book_Headings>", heading + "  </Book_Headings>");
    EXPECT_EQ(saved, expected);
    // Loading the file decodes the existing byte 0x96 to U+2013, so reads treat the text as
    // windows-1252 despite its ISO-8859-1 label.
    EXPECT_EQ(textAt(load(favorites + QStringLiteral("AdminGuide.xml")),
                     QStringLiteral("Book_Master/Book_Headings/Heading[1]/HName")),
              QStringLiteral("Intro \u2013 first steps"));
}

// Favourites copied from Windows name their files in any letter case: the store reads
// and writes them under the names they have, and a file it makes keeps its own name.
TEST_F(FavoritesStoreTest, FilesInAnotherLetterCaseAreTheFavouritesOwn)
{
    QByteArray favoritesFile = kFavorites;
    favoritesFile.replace("AdminGuide.xml", "ADMINGUIDE.XML");
    // The favourites file, its book files and the blocking qxub2.XML are all stored under
    // lower-case or mixed-case names.
    dir.write(QStringLiteral("Favorites/qx_toc.xml"), favoritesFile);
    dir.write(QStringLiteral("Favorites/adminguide.xml"), kAdminGuide);
    dir.write(QStringLiteral("Favorites/qxub2.XML"), "<someone_elses/>");

    fileReport(QStringLiteral("CAG"), QStringLiteral("notes\\new.htm"), QStringLiteral("New"));
    store()->AddNodeToFav(kLink);

    const QStringList files = QDir(favorites).entryList(QDir::Files);
    // The store must not create a second file under the canonical spelling beside the one that is
    // there.
    EXPECT_FALSE(files.contains(QStringLiteral("QX_TOC.xml"))) << files.join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(files.contains(QStringLiteral("AdminGuide.xml")));
    EXPECT_EQ(textAt(load(favorites + QStringLiteral("adminguide.xml")),
                     QStringLiteral("Book_Master/Book_Headings/*[@level='H1'][2]/HName")),
              QStringLiteral("New"));
    const xml::Document toc = load(favorites + QStringLiteral("qx_toc.xml"));
    const QString bookFile =
        textAt(toc, QStringLiteral("QX_Master/QX_Books/Book[Book_Name='%1']/Book_File").arg(kNewBook));
    // Not the name of a file there in another case.
    EXPECT_EQ(bookFile, QStringLiteral("QXUB3.xml"));
    EXPECT_TRUE(files.contains(bookFile));
    // The file that blocked the name is left as it was.
    EXPECT_EQ(test::TempDir::read(favorites + QStringLiteral("qxub2.XML")), QByteArray("<someone_elses/>"));
}

// The book file the store keeps is read under the name it carries (the verification
// takes a book's name from its book file), so once the owner renames the book in
// QX_TOC.xml the next filing carries the new name into the book file. Book files the
// store did not make keep their own names.
TEST_F(FavoritesStoreTest, FilingCarriesTheNameFromTheFavouritesIntoTheStoresBookFile)
{
    const QString reports = QStringLiteral("User Favorites Verification Reports");
    // Renames a book by rewriting its Book_Name bytes directly in QX_TOC.xml, as an owner editing
    // the file by hand would.
    const auto renameInFavourites = [this](const QString& from, const QString& to) {
        const QString toc = favorites + QStringLiteral("QX_TOC.xml");
        QByteArray text = test::TempDir::read(toc);
        text.replace(("<Book_Name>" + from + "</Book_Name>").toUtf8(), ("<Book_Name>" + to + "</Book_Name>").toUtf8());
        dir.write(QStringLiteral("Favorites/QX_TOC.xml"), text);
    };
    // Returns the name stored inside the book file of the book with this acronym, found through
    // its favourites entry.
    const auto bookFileName = [this](const QString& acronym) {
        const xml::Document toc = load(favorites + QStringLiteral("QX_TOC.xml"));
        const QString file =
            textAt(toc, QStringLiteral("QX_Master/QX_Books/Book[Book_Acro='%1']/Book_File").arg(acronym));
        return textAt(load(favorites + file), QStringLiteral("Book_Master/Book/Book_Name"));
    };

    dir.write(QStringLiteral("Favorites/QX_TOC.xml"), kFavorites);
    dir.write(QStringLiteral("Favorites/AdminGuide.xml"), kAdminGuide);
    // The store makes its own book first, so that it knows its book file before the renames.
    store()->AddNodeToFav(kLink);
    const QString acronym = acronymOf(kNewBook);
    renameInFavourites(kNewBook, reports);
    // The user's book is renamed too, so the test can check at the end that its book file is not
    // changed to match.
    renameInFavourites(QStringLiteral("Admin Guide"), QStringLiteral("My guide"));

    // The first filing after the rename, and a page filed again under its old name.
    fileReport(acronym, QStringLiteral("Verification_Report\\R1.html"), QStringLiteral("R1"));
    EXPECT_EQ(bookFileName(acronym), reports);
    renameInFavourites(reports, QStringLiteral("Reports, renamed again"));
    // Filing a page that is already there still carries the newer name into the book file.
    fileReport(acronym, QStringLiteral("Verification_Report\\R1.html"), QStringLiteral("R1"));
    EXPECT_EQ(bookFileName(acronym), QStringLiteral("Reports, renamed again"));

    fileReport(QStringLiteral("CAG"), QStringLiteral("notes\\new.htm"), QStringLiteral("New"));
    // AdminGuide.xml was not made by the store, so it keeps "Admin Guide" although the favourites
    // now say "My guide".
    EXPECT_EQ(bookFileName(QStringLiteral("CAG")), QStringLiteral("Admin Guide"));
}

// What filing needs of a book is repaired, and nothing else: the acronym it lacks (the
// engine asks for the empty acronym then, and gets the new one back), a book file that
// is missing or unreadable (kept beside it, never deleted).
TEST_F(FavoritesStoreTest, FilingRepairsABrokenBookAndKeepsWhatItReplaces)
{
    // A book file in the form the store writes: its Book_File has type "xml" and names the file
    // itself, and it holds one old heading.
    const QByteArray storeBook = R"(<?xml version="1.0"?>
<Book_Master><Book><Book_Name>Verifying User Favorites Link</Book_Name><Book_File type="xml">QXUB3.xml</Book_File></Book>
<Book_Headings><Heading level="H1" type="htm"><HName>Old</HName><HFile>Verification_Report\old.html</HFile></Heading></Book_Headings></Book_Master>
)";
    // Builds a favourites file whose third book takes the given Book_File and Book_Acro elements;
    // an empty argument leaves that element out.
    const auto toc = [](const QByteArray& acroElement, const QByteArray& fileElement) {
        return R"(<?xml version="1.0"?>
<QX_Master><QX_Books>
<Book><Book_Name>Admin Guide</Book_Name><Book_File>AdminGuide.xml</Book_File><Book_Acro>CAG</Book_Acro></Book>
<Book><Book_Name>Start</Book_Name><Book_File type="FullLink">Docs\index.htm</Book_File><Book_Acro>QXUB1</Book_Acro></Book>
<Book><Book_Name>User Favorites Verification Reports</Book_Name>)"
            + fileElement + acroElement + R"(</Book>
</QX_Books></QX_Master>
)";
    };
    const QByteArray file3 = "<Book_File>QXUB3.xml</Book_File>";
    // One repair case: the files on disk before the call, and what the favourites, the book file
    // and the kept copies must be after it.
    struct Case {
        const char* what;
        QByteArray toc;
        QByteArray bookFile;    // QXUB3.xml on disk; null: none
        QByteArray unreadable;  // QXUB3.xml.unreadable on disk already; null: none
        QString asked;          // the acronym filing is asked for
        QString acronym;        // the acronym the book has afterwards
        QString bookFileName;   // its book file afterwards
        QString keptAs;         // where the old book file is kept; empty: nowhere
        int oldHeadings;        // headings kept from the old book file
    };
    // For example, "acronym missing" asks for the empty acronym and gets QXUB2, since QXUB1 is
    // taken by the link, and keeps the one old heading. "book file of another kind" finds
    // QXUB3.xml.unreadable already taken, so the old file is kept as QXUB3.xml.unreadable-2.
    const Case cases[] = {
        {"acronym missing",
         toc({}, file3),
         storeBook,
         {},
         QString(),
         QStringLiteral("QXUB2"),
         QStringLiteral("QXUB3.xml"),
         QString(),
         1},
        {"acronym empty",
         toc("<Book_Acro> </Book_Acro>", file3),
         storeBook,
         {},
         QString(),
         QStringLiteral("QXUB2"),
         QStringLiteral("QXUB3.xml"),
         QString(),
         1},
        {"acronym missing, book file missing",
         toc({}, file3),
         {},
         {},
         QString(),
         QStringLiteral("QXUB2"),
         QStringLiteral("QXUB3.xml"),
         QString(),
         0},
        {"book file missing",
         toc("<Book_Acro>REP</Book_Acro>", file3),
         {},
         {},
         QStringLiteral("REP"),
         QStringLiteral("REP"),
         QStringLiteral("QXUB3.xml"),
         QString(),
         0},
        {"book file malformed",
         toc("<Book_Acro>REP</Book_Acro>", file3),
         "<Book_Master><Book>",
         {},
         QStringLiteral("REP"),
         QStringLiteral("REP"),
         QStringLiteral("QXUB3.xml"),
         QStringLiteral("QXUB3.xml.unreadable"),
         0},
        {"book file empty",
         toc("<Book_Acro>REP</Book_Acro>", file3),
         "",
         {},
         QStringLiteral("REP"),
         QStringLiteral("REP"),
         QStringLiteral("QXUB3.xml"),
         QStringLiteral("QXUB3.xml.unreadable"),
         0},
        {"book file of another kind", toc("<Book_Acro>REP</Book_Acro>", file3), "<QX_Master/>", "kept before",
         QStringLiteral("REP"), QStringLiteral("REP"), QStringLiteral("QXUB3.xml"),
         QStringLiteral("QXUB3.xml.unreadable-2"), 0},
        {"no book file named",
         toc("<Book_Acro>REP</Book_Acro>", "<Book_File/>"),
         {},
         {},
         QStringLiteral("REP"),
         QStringLiteral("REP"),
         QStringLiteral("QXUB2.xml"),
         QString(),
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own folder, with the configuration pointed at it, so no file left by
        // an earlier case can change the outcome.
        test::TempDir scratch;
        favorites = scratch.file(QStringLiteral("Favorites/"));
        QSettings(config, QSettings::IniFormat).setValue(QStringLiteral("FavoritesFolder/Location"), favorites);
        const QString tocPath = scratch.write(QStringLiteral("Favorites/QX_TOC.xml"), c.toc);
        scratch.write(QStringLiteral("Favorites/AdminGuide.xml"), kAdminGuide);
        if (!c.bookFile.isNull())
            scratch.write(QStringLiteral("Favorites/QXUB3.xml"), c.bookFile);
        if (!c.unreadable.isNull())
            scratch.write(QStringLiteral("Favorites/QXUB3.xml.unreadable"), c.unreadable);

        // The acronym is passed by reference; when it was missing the store writes the new acronym
        // back into it.
        QString acronym = c.asked, path = QStringLiteral("Verification_Report\\new.html"), name = QStringLiteral("new");
        qint32 kind = 1;
        store()->AddBookFileToFav(acronym, path, name, kind);
        EXPECT_EQ(acronym, c.acronym);

        // The favourites file changes only where the book was broken.
        const xml::Document after = load(tocPath);
        const QString reports = QStringLiteral("QX_Master/QX_Books/Book[3]/");
        EXPECT_EQ(textAt(after, reports + QStringLiteral("Book_Acro")), c.acronym);
        EXPECT_EQ(textAt(after, reports + QStringLiteral("Book_File")), c.bookFileName);
        EXPECT_EQ(textAt(after, reports + QStringLiteral("Book_Name")),
                  QStringLiteral("User Favorites Verification Reports"));
        EXPECT_EQ(after.selectSingleNode(QStringLiteral("QX_Master/QX_Books")).childNodes().size(), 3);
        EXPECT_EQ(textAt(after, QStringLiteral("QX_Master/QX_Books/Book[1]/Book_Acro")), QStringLiteral("CAG"));
        EXPECT_EQ(textAt(after, QStringLiteral("QX_Master/QX_Books/Book[2]/Book_Acro")), QStringLiteral("QXUB1"));
        // When neither the acronym nor the book file changed, the favourites file must not even be
        // rewritten: its bytes stay identical.
        if (c.asked == c.acronym && c.bookFileName == QStringLiteral("QXUB3.xml")) {
            EXPECT_EQ(test::TempDir::read(tocPath), c.toc);
        }
        EXPECT_EQ(test::TempDir::read(favorites + QStringLiteral("AdminGuide.xml")), kAdminGuide);

        // The book file holds the book under its name in the favourites, and the page.
        const xml::Document book = load(favorites + c.bookFileName);
        EXPECT_EQ(textAt(book, QStringLiteral("Book_Master/Book/Book_Name")),
                  QStringLiteral("User Favorites Verification Reports"));
        EXPECT_EQ(textAt(book, QStringLiteral("Book_Master/Book/Book_File/@type")), QStringLiteral("xml"));
        const QList<xml::Node> headings =
            book.selectSingleNode(QStringLiteral("Book_Master/Book_Headings")).childNodes();
        // The kept old headings plus the one filed now, with the new page last.
        ASSERT_EQ(headings.size(), c.oldHeadings + 1);
        EXPECT_EQ(headings.last().childElement(QStringLiteral("HFile")).text(), path);

        if (!c.keptAs.isEmpty()) {
            // A book file that was set aside is kept with its original bytes.
            EXPECT_EQ(test::TempDir::read(favorites + c.keptAs), c.bookFile);
        }
        if (!c.unreadable.isNull()) {
            EXPECT_EQ(test::TempDir::read(favorites + QStringLiteral("QXUB3.xml.unreadable")), c.unreadable);
        }
        QStringList expectedFiles{QStringLiteral("AdminGuide.xml"), QStringLiteral("QX_TOC.xml"), c.bookFileName};
        if (!c.keptAs.isEmpty())
            expectedFiles << c.keptAs;
        if (!c.unreadable.isNull())
            expectedFiles << QStringLiteral("QXUB3.xml.unreadable");
        // A kept name may equal another expected name, and the listing shows each file once.
        expectedFiles.removeDuplicates();
        // Sorted to match entryList with QDir::Name, so the comparison does not depend on the
        // order files were created.
        expectedFiles.sort();
        EXPECT_EQ(QDir(favorites).entryList(QDir::Files, QDir::Name), expectedFiles);
    }
}

// A favourites file that cannot be written after the new book file was: the book file
// goes again, since no entry names it.
TEST_F(FavoritesStoreTest, NewBookFileGoesWhenTheFavouritesCannotBeSaved)
{
    // Large enough that the write fails on its way out, not only at the end.
    const QByteArray large =
        QByteArray(kFavorites).replace("<!-- kept -->", "<!-- " + QByteArray(200000, 'x') + " -->");
    // The padded favourites file is about 200 KB, well beyond the 64 KiB write limit set next.
    const QString tocPath = dir.write(QStringLiteral("Favorites/QX_TOC.xml"), large);
    {
        // While this object is in scope, writes are limited to 64 KiB, so rewriting the favourites
        // fails after the new book file has been written.
        const test::FileSizeLimit fullDisk(64 * 1024);
        EXPECT_NE(errorNumberOf([&] { store()->AddNodeToFav(kLink); }), 0);
    }
    // The favourites file is left as it was before the failed rewrite.
    EXPECT_EQ(test::TempDir::read(tocPath), large);
    // The book file created before the failure was removed again; only the favourites file
    // remains.
    EXPECT_EQ(QDir(favorites).entryList(QDir::Files), QStringList{QStringLiteral("QX_TOC.xml")});
}

TEST_F(FavoritesStoreTest, RefusedCallsLeaveTheFavouritesAsTheyWere)
{
    // One refused call: the favourites to start from, the call to make, the expected error number,
    // and text its description must contain.
    struct Case {
        const char* what;
        QByteArray toc;
        std::function<void()> call;
        long number;
        QString inDescription;
    };
    // Adds the new book described by kLink.
    const auto addNode = [this] { store()->AddNodeToFav(kLink); };
    // Returns a call that files r.html under the given acronym; fileInto is captured again by the
    // "unreadable now" case below.
    const auto fileInto = [this](const char* acronym) {
        return [this, acronym] {
            fileReport(QString::fromLatin1(acronym), QStringLiteral("r.html"), QStringLiteral("r"));
        };
    };
    // The book file path climbs two levels out of the favourites folder, and the call is refused
    // with a path access error.
    const QByteArray outside = R"(<QX_Master><QX_Books><Book><Book_Name>X</Book_Name>
        <Book_File>..\..\elsewhere.xml</Book_File><Book_Acro>OUT</Book_Acro></Book></QX_Books></QX_Master>)";
    // Two books lack an acronym, so an empty acronym cannot tell which one is meant.
    const QByteArray twoWithout = R"(<QX_Master><QX_Books>
        <Book><Book_Name>A</Book_Name><Book_File>a.xml</Book_File></Book>
        <Book><Book_Name>B</Book_Name><Book_File>b.xml</Book_File><Book_Acro/></Book></QX_Books></QX_Master>)";
    // A book of the user's own making (its file is readable and not the store's) is never
    // taken over because it happens to lack an acronym.
    const QByteArray userBookWithout = R"(<QX_Master><QX_Books>
        <Book><Book_Name>Admin Guide</Book_Name><Book_File>AdminGuide.xml</Book_File></Book></QX_Books></QX_Master>)";
    // The acronym "cag" is refused for CAG, so acronyms are matched with their case. QXUB1 is
    // refused because it is a link, not a book.
    const Case cases[] = {
        {"malformed, add", "<QX_Master><QX_Books><Book>", addNode, err::InvalidProcedureCall,
         QStringLiteral("QX_TOC.xml")},
        {"malformed, file", "<QX_Master><QX_Books><Book>", fileInto("CAG"), err::InvalidProcedureCall,
         QStringLiteral("QX_TOC.xml")},
        {"other root", "<Favourites/>", addNode, err::InvalidProcedureCall, QStringLiteral("QX_Master")},
        {"unknown acronym", kFavorites, fileInto("NOPE"), err::InvalidProcedureCall, QStringLiteral("\"NOPE\"")},
        {"empty acronym", kFavorites, fileInto(""), err::InvalidProcedureCall, QStringLiteral("\"\"")},
        {"acronym case", kFavorites, fileInto("cag"), err::InvalidProcedureCall, QStringLiteral("\"cag\"")},
        {"a link, not a book", kFavorites, fileInto("QXUB1"), err::InvalidProcedureCall, QStringLiteral("link")},
        {"no acronym, two books lack one", twoWithout, fileInto(""), err::InvalidProcedureCall, QStringLiteral("\"\"")},
        {"no acronym, only a book of the user's lacks one", userBookWithout, fileInto(""), err::InvalidProcedureCall,
         QStringLiteral("\"\"")},
        {"book file outside", outside, fileInto("OUT"), err::PathFileAccessError, QStringLiteral("elsewhere.xml")},
        // A book the disk fails to give is no broken one: made anew, its headings would be
        // out of view.
        {"book file unreadable now", kFavorites,
         [this, fileInto] {
             // While this object is in scope, reads of AdminGuide.xml fail with EIO, and the store
             // must report a device error instead of making the book anew.
             const test::FailingReads failing(favorites + QStringLiteral("AdminGuide.xml"), EIO);
             fileInto("CAG")();
         },
         err::DeviceIOError, QStringLiteral("AdminGuide.xml")},
        {"three fields", kFavorites, [this] { store()->AddNodeToFav(QStringLiteral("a@qx@b@qx@c")); },
         err::InvalidProcedureCall, QStringLiteral("a@qx@b@qx@c")},
        {"no name", kFavorites, [this] { store()->AddNodeToFav(QStringLiteral("a@qx@b@qx@c@qx@ ")); },
         err::InvalidProcedureCall, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir scratch;
        favorites = scratch.file(QStringLiteral("Favorites/"));
        QSettings(config, QSettings::IniFormat).setValue(QStringLiteral("FavoritesFolder/Location"), favorites);
        const QString tocPath = scratch.write(QStringLiteral("Favorites/QX_TOC.xml"), c.toc);
        scratch.write(QStringLiteral("Favorites/AdminGuide.xml"), kAdminGuide);
        // The listing taken before the call; after the call it must be unchanged, with nothing
        // created and nothing removed.
        const QStringList before = QDir(favorites).entryList(QDir::Files);

        QString description;
        // errorNumberOf runs the call and returns the error number it raised, filling in the
        // description.
        EXPECT_EQ(errorNumberOf(c.call, &description), c.number);
        EXPECT_TRUE(description.contains(c.inDescription)) << description.toStdString();
        EXPECT_EQ(test::TempDir::read(tocPath), c.toc);
        EXPECT_EQ(QDir(favorites).entryList(QDir::Files), before);
    }
}

TEST_F(FavoritesStoreTest, WithoutAFavouritesFolderNothingIsWritten)
{
    // An empty location means there is no favourites folder at all.
    QSettings(config, QSettings::IniFormat).setValue(QStringLiteral("FavoritesFolder/Location"), QString());
    const QString current = QDir::currentPath();
    // The current directory is moved into the temporary directory, so a write to a relative path
    // would show up there.
    QDir::setCurrent(dir.path());
    EXPECT_EQ(errorNumberOf([&] { store()->AddNodeToFav(kLink); }), err::PathNotFound);
    EXPECT_EQ(errorNumberOf([&] { fileReport(QStringLiteral("CAG"), QStringLiteral("r.html"), QStringLiteral("r")); }),
              err::PathNotFound);
    // Restored after the EXPECTs, which do not return on failure, so the process's current
    // directory is always put back.
    QDir::setCurrent(current);
    // Neither refused call left a favourites file in the current directory.
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("QX_TOC.xml"))));
}

}  // namespace
}  // namespace qx::suite
