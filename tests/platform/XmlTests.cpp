/*
 * Tests the Document and Node API of qx::xml end to end. It covers what loading from a file or
 * from memory accepts, refuses and why, and size limits checked before any byte is read. It also
 * covers reading in several encodings, blank-text and trimming rules, XPath selection, errors from
 * null nodes and bad names, building and editing trees, and saving through a new file.
 * errorNumberOf runs a call and gives back the error number it raised, optionally with its
 * description. refusal() is filled only for input turned down on purpose, and parseError() then
 * repeats it.
 */
#include "platform/Error.h"
#include "platform/xml/Xml.h"

#include "support/BytesRead.h"
#include "support/ErrorNumber.h"
#include "support/Permissions.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

using qx::test::errorNumberOf;

namespace qx::xml {
namespace {

// Every hostile input tries to pull in a marker file or to multiply its text. None may show the
// marker in its serialized form, error or text. All but the external-subset document must fail and
// leave the document empty.
TEST(Xml, HostileDocumentsAreRefusedOrInert)
{
    test::TempDir dir;
    const QString secret = dir.write(QStringLiteral("secret.txt"), "TOP-SECRET-42");
    const QByteArray externalEntity = "<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY xxe SYSTEM \"file://"
        + secret.toUtf8() + "\">]>\n<r>&xxe;</r>\n";
    const QByteArray parameterEntity =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY % p SYSTEM \"file://" + secret.toUtf8() + "\"> %p;]>\n<r/>\n";
    QByteArray laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n<!ENTITY lol \"lol\">\n";
    // lol1 is ten "&lol;", and each later lolN is ten references to lol(N−1), so lol9 would grow
    // by a factor of 10^9.
    for (int i = 1; i < 10; ++i)
        laughs += QStringLiteral("<!ENTITY lol%1 \"%2\">\n")
                      .arg(i)
                      .arg(QStringLiteral("&lol%1;").arg(i == 1 ? QString() : QString::number(i - 1)).repeated(10))
                      .toUtf8();
    laughs += "]>\n<lolz>&lol9;</lolz>\n";
    const QByteArray externalSubset =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE r SYSTEM \"file://" + secret.toUtf8() + "\">\n<r>ok</r>\n";

    // Each input overwrites the same file in turn.
    for (const QByteArray& hostile : {externalEntity, parameterEntity, laughs, externalSubset}) {
        const QString path = dir.write(QStringLiteral("hostile.xml"), hostile);
        Document doc;
        const bool loaded = doc.load(path, qx::ReadLimits{});
        EXPECT_FALSE(doc.toXml().contains("TOP-SECRET"));
        EXPECT_FALSE(doc.parseError().contains("TOP-SECRET"));
        if (loaded) {
            EXPECT_FALSE(doc.documentElement().text().contains(QStringLiteral("TOP-SECRET")));
        }
        // The document that only names an external DTD uses no entity from it, so it may load. It
        // is checked above only for not bringing in the marker.
        if (hostile != externalSubset) {
            EXPECT_FALSE(loaded) << hostile.constData();
            EXPECT_TRUE(doc.isEmpty());
        }
    }
}

// General entities the document itself declares with a short literal value are expanded,
// in text and in attribute values, whatever document it is (loaded from a file or from
// memory).
TEST(Xml, ShortTextEntitiesOfTheDocumentAreExpanded)
{
    // 256 characters, the longest value accepted; the next test refuses 257.
    const QString longest(256, QLatin1Char('x'));
    struct Case {
        const char* name;
        QByteArray xml;
        QString text;       // of the document element
        QString attribute;  // its attribute "a"
    };
    const std::vector<Case> cases{
        {"character reference", "<!DOCTYPE r [<!ENTITY nbsp \"&#160;\">]><r a=\"1&nbsp;2\">a&nbsp;b</r>",
         QStringLiteral("a\u00a0b"), QStringLiteral("1\u00a02")},
        {"plain text, used twice", "<!DOCTYPE r [<!ENTITY co 'Corvane \"Docs\"'>]><r a=\"&co;\">&co; and &co;</r>",
         QStringLiteral("Corvane \"Docs\" and Corvane \"Docs\""), QStringLiteral("Corvane \"Docs\"")},
        {"several, in a style sheet's idiom",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE xsl:stylesheet [\n  <!ENTITY nbsp \"&#160;\">\n  <!ENTITY copy \"&#169;\">\n"
         "  <!-- comments may stand between them -->\n]>\n<r a=\"&copy;\">&copy;&nbsp;2006</r>",
         QStringLiteral("\u00a9\u00a02006"), QStringLiteral("\u00a9")},
        {"the longest value", "<!DOCTYPE r [<!ENTITY l \"" + longest.toUtf8() + "\">]><r a=\"\">&l;</r>", longest,
         QString()},
        {"declared, never used", "<!DOCTYPE r [<!ENTITY u \"x\">]><r a=\"\">t</r>", QStringLiteral("t"), QString()},
    };
    test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document fromMemory;
        Document fromFile;
        // Both ways of loading must accept and expand the same entities.
        ASSERT_TRUE(fromMemory.loadXml(c.xml)) << fromMemory.parseError().toStdString();
        ASSERT_TRUE(fromFile.load(dir.write(QStringLiteral("e.xml"), c.xml), qx::ReadLimits{}))
            << fromFile.parseError().toStdString();
        for (const Document* doc : {&fromMemory, &fromFile}) {
            EXPECT_EQ(doc->documentElement().text(), c.text);
            EXPECT_EQ(doc->documentElement().attribute(QStringLiteral("a")), c.attribute);
            EXPECT_TRUE(doc->refusal().isEmpty());
            // Saved back, the text stands as text: nothing refers to the declarations.
            Document back;
            ASSERT_TRUE(back.loadXml(doc->toXml()));
            EXPECT_EQ(back.documentElement().text(), c.text);
        }
    }
}

// Everything else a document may declare or refer to is refused, and the refusal says
// why: what could pull in another file, multiply the text or shape the tree beyond what
// the file holds.
TEST(Xml, OtherDeclarationsAndEntitiesAreRefusedSayingWhy)
{
    // 1,000 references to a 256-character value would expand to 256,000 characters, from a
    // document of about 3,300 bytes.
    QByteArray dense = "<!DOCTYPE r [<!ENTITY a \"" + QByteArray(256, 'a') + "\">]><r>";
    for (int i = 0; i < 1000; ++i)
        dense += "&a;";
    dense += "</r>";
    // A default namespace attribute of over 4,000 characters, which each of the 100 e elements
    // would receive.
    QByteArray defaults = "<!DOCTYPE r [<!ATTLIST e xmlns:p CDATA \"urn:" + QByteArray(4000, 'n') + "\">]><r>";
    for (int i = 0; i < 100; ++i)
        defaults += "<e/>";
    defaults += "</r>";
    struct Case {
        const char* name;
        QByteArray xml;
        const char* refusal;
    };
    // Refusals are compared as prefixes, so a message may go on past the expected text.
    const std::vector<Case> cases{
        {"external entity", "<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/hostname\">]><r>&x;</r>",
         "entity \"x\" not allowed: it refers to a file or address outside the document"},
        {"public entity", "<!DOCTYPE r [<!ENTITY x PUBLIC \"-//X//EN\" \"http://127.0.0.1:9/x\">]><r/>",
         "entity \"x\" not allowed: it refers to a file or address outside the document"},
        {"unparsed entity", "<!DOCTYPE r [<!ENTITY x SYSTEM \"x.gif\" NDATA gif>]><r/>",
         "entity \"x\" not allowed: it refers to a file or address outside the document"},
        {"parameter entity", "<!DOCTYPE r [<!ENTITY % p \"x\">]><r/>",
         "entity \"p\" not allowed: parameter entities are not accepted"},
        {"parameter entity reference", "<!DOCTYPE r [%p;]><r/>", "parameter entity references are not accepted"},
        {"entity referring to an entity", "<!DOCTYPE r [<!ENTITY a \"x\"><!ENTITY b \"&a;&a;\">]><r>&b;</r>",
         "entity \"b\" not allowed: its value refers to another entity"},
        {"an ampersand by reference", "<!DOCTYPE r [<!ENTITY b \"&#38;a;\">]><r>&b;</r>",
         "entity \"b\" not allowed: its value refers to another entity"},
        {"markup", "<!DOCTYPE r [<!ENTITY m \"<b>bold</b>\">]><r>&m;</r>",
         "entity \"m\" not allowed: its value holds markup"},
        {"markup by reference", "<!DOCTYPE r [<!ENTITY m \"&#60;b/>\">]><r>&m;</r>",
         "entity \"m\" not allowed: its value holds markup"},
        {"a long value", "<!DOCTYPE r [<!ENTITY l \"" + QByteArray(257, 'l') + "\">]><r>&l;</r>",
         "entity \"l\" not allowed: its value is longer than 256 characters"},
        {"short value, referenced densely", dense,
         "entity \"a\" not allowed: its references expand to more text than the document holds"},
        {"attribute default", defaults, "declaration not allowed: <!ATTLIST e xmlns:p ...>"},
        {"xml:space default", "<!DOCTYPE r [<!ATTLIST p xml:space (default|preserve) \"preserve\">]><r><p> </p></r>",
         "declaration not allowed: <!ATTLIST p xml:space ...>"},
        {"element declaration", "<!DOCTYPE r [<!ELEMENT r (#PCDATA)>]><r/>",
         "declaration not allowed: <!ELEMENT r ...>"},
        {"notation", "<!DOCTYPE r [<!NOTATION gif SYSTEM \"image/gif\">]><r/>",
         "declaration not allowed: <!NOTATION gif ...>"},
        {"entity of an external DTD", "<!DOCTYPE r SYSTEM \"file:///nonexistent.dtd\"><r>&nbsp;</r>",
         "entity \"nbsp\" not allowed: the document does not declare it"},
    };
    test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document fromMemory;
        Document fromFile;
        // Both ways of loading must refuse the same input with the same message.
        EXPECT_FALSE(fromMemory.loadXml(c.xml));
        EXPECT_FALSE(fromFile.load(dir.write(QStringLiteral("e.xml"), c.xml), qx::ReadLimits{}));
        for (const Document* doc : {&fromMemory, &fromFile}) {
            EXPECT_TRUE(doc->isEmpty());
            EXPECT_TRUE(doc->refusal().startsWith(QString::fromUtf8(c.refusal))) << doc->refusal().toStdString();
            // When a refusal is set, it is also the parse error, so a caller who reads only
            // parseError() still sees why.
            EXPECT_EQ(doc->parseError(), doc->refusal());
        }
    }
}

// A file over the limit is refused from its size, before any of it is read: a sparse
// file of 3 GiB (zeros, which would not even parse) says so at once and takes no memory.
TEST(Xml, FilesOverTheLimitAreRefusedFromTheirSize)
{
    test::TempDir dir;
    const QString huge = dir.file(QStringLiteral("huge.xml"));
    {
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // 3 GiB held as a sparse file: no disk space is used, and it holds no XML.
        ASSERT_TRUE(file.resize(qint64(3) * 1024 * 1024 * 1024));
    }
    Document doc;
    EXPECT_FALSE(doc.load(huge, qx::ReadLimits{}));
    // The default ReadLimits gives the 64 MB named in the message.
    EXPECT_EQ(doc.refusal(), QStringLiteral("the file is larger than 64 MB, the most that is read"));
    EXPECT_TRUE(doc.isEmpty());

    // Exactly at the limit it is read; one byte over, it is not.
    const QByteArray xml = "<r>" + QByteArray(1000, 'x') + "</r>";
    const QString path = dir.write(QStringLiteral("small.xml"), xml);
    // The document is 1,007 bytes: a limit of 1,007 reads it, and a limit of 1,006 refuses it.
    EXPECT_TRUE(doc.load(path, ReadLimits{xml.size()}));
    EXPECT_TRUE(doc.refusal().isEmpty());
    EXPECT_FALSE(doc.load(path, ReadLimits{xml.size() - 1}));
    EXPECT_TRUE(doc.refusal().startsWith(QStringLiteral("the file is larger than")));

    // Not a byte of it is read: good XML (it loads without the limit), which a parser would
    // otherwise take in up to the limit and only then refuse.
    const QByteArray good =
        "<?xml version=\"1.0\"?>\n<QX_Master><!-- " + QByteArray(256 * 1024, 'x') + " --></QX_Master>\n";
    // About 256 KB of well-formed XML, twice the 128 KB limit below.
    const QString goodPath = dir.write(QStringLiteral("QX_TOC.xml"), good);
    // Taken just before the load; under 64 KB read shows that the refusal came from the file's
    // size and not from parsing up to the limit.
    const test::BytesRead read;
    EXPECT_FALSE(doc.load(goodPath, ReadLimits{128 * 1024}));
    EXPECT_TRUE(read.lessThan(64 * 1024));
    EXPECT_TRUE(doc.refusal().startsWith(QStringLiteral("the file is larger than")));
    // With the default limit, the same file loads, so the refusal above was about its size alone.
    EXPECT_TRUE(doc.load(goodPath, qx::ReadLimits{}));

    // A missing or malformed file is no refusal: the load fails with the refusal empty.
    EXPECT_FALSE(doc.load(dir.file(QStringLiteral("missing.xml")), qx::ReadLimits{}));
    // parseError() carries the failure; refusal() is reserved for inputs turned down on purpose.
    EXPECT_TRUE(doc.refusal().isEmpty());
    // So is a folder or a pipe in its place, at once (a pipe with no writer would hold an
    // open for reading forever).
    const QString pipe = dir.file(QStringLiteral("pipe.xml"));
    // A named pipe that is readable and writable by the owner; the ASSERT stops the test if it
    // could not be made.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // dir.mkdir gives back the path of the new folder.
    for (const QString& notAFile : {pipe, dir.mkdir(QStringLiteral("folder.xml"))}) {
        EXPECT_FALSE(doc.load(notAFile, qx::ReadLimits{})) << notAFile.toStdString();
        EXPECT_TRUE(doc.refusal().isEmpty());
    }
    EXPECT_FALSE(doc.load(dir.write(QStringLiteral("bad.xml"), "<a><b></a>"), qx::ReadLimits{}));
    EXPECT_TRUE(doc.refusal().isEmpty());
}

// Files are read in pieces: text in any encoding the parser knows reads the same,
// whatever piece a character falls across.
TEST(Xml, StreamedFilesReadTheSameInEveryEncoding)
{
    // "Größe " repeated 30,000 times is 180,000 characters. ü and ß take two bytes in UTF-8 and in
    // UTF-16, so some of them must fall across a piece boundary.
    const QString text = QString::fromUtf8(
                             "Gr\xc3\xbc\xc3\x9f"
                             "e ")
                             .repeated(30000);
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const QByteArray body = "<r>" + text.toUtf8() + "</r>";
    // The FF FE mark says little-endian; QString::utf16 holds the characters in the host's order,
    // which matches on a little-endian machine.
    QByteArray utf16 = "\xff\xfe";
    const QString declared16 =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?><r>") + text + QStringLiteral("</r>");
    utf16.append(reinterpret_cast<const char*>(declared16.utf16()), declared16.size() * 2);
    const std::vector<Case> cases{
        {"UTF-8", body},
        {"UTF-8 with a byte order mark", "\xef\xbb\xbf" + body},
        {"UTF-16", utf16},
        {"ISO-8859-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>" + text.toLatin1() + "</r>"},
    };
    test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document doc;
        ASSERT_TRUE(doc.load(dir.write(QStringLiteral("e.xml"), c.bytes), qx::ReadLimits{}))
            << doc.parseError().toStdString();
        // The trailing space of the last "Größe " is trimmed by text().
        EXPECT_EQ(doc.documentElement().text(), text.trimmed());
    }
}

// Each load starts from a document holding <old/>. A failed load must clear it rather than keep
// it, and must leave an error to read.
TEST(Xml, FailedLoadsGiveAnEmptyDocument)
{
    test::TempDir dir;
    const std::vector<std::pair<const char*, QString>> cases{
        {"malformed", dir.write(QStringLiteral("bad.xml"), "<a><b></a>")},
        {"empty file", dir.write(QStringLiteral("empty.xml"), QByteArray())},
        {"missing", dir.file(QStringLiteral("missing.xml"))},
        {"folder", dir.mkdir(QStringLiteral("folder.xml"))},
    };
    for (const auto& [name, path] : cases) {
        SCOPED_TRACE(name);
        Document doc;
        ASSERT_TRUE(doc.loadXml("<old/>"));
        EXPECT_FALSE(doc.load(path, qx::ReadLimits{}));
        EXPECT_TRUE(doc.isEmpty());
        EXPECT_TRUE(doc.documentElement().isNull());
        EXPECT_FALSE(doc.parseError().isEmpty());
    }
}

TEST(Xml, WhitespaceDroppedCommentsKeptTextTrimmed)
{
    Document doc;
    ASSERT_TRUE(
        doc.loadXml("<?xml version=\"1.0\"?>\n<QX_Books>\n  <!-- a note -->\n  <Book>\n"
                    "    <Book_Name>  Guide \n</Book_Name>\n    <Book_File type=\"xml\">g.xml</Book_File>\n"
                    "  </Book>\n  <pre xml:space=\"preserve\"> </pre>\n</QX_Books>\n"));
    // Whitespace-only text between elements is dropped, so the root's children are the comment,
    // Book and pre.
    const QList<Node> children = doc.documentElement().childNodes();
    ASSERT_EQ(children.size(), 3);
    EXPECT_EQ(children.at(0).nodeName(), QStringLiteral("#comment"));
    EXPECT_FALSE(children.at(0).isElement());
    // A comment is not an element, so asking for it as one raises TypeMismatch.
    EXPECT_EQ(errorNumberOf([&] { children.at(0).asElement(); }), err::TypeMismatch);
    EXPECT_EQ(children.at(1).nodeName(), QStringLiteral("Book"));
    EXPECT_EQ(children.at(1).childNodes().size(), 2);
    EXPECT_EQ(children.at(1).childElement(QStringLiteral("Book_Name")).text(), QStringLiteral("Guide"));
    // Book_Name's text "  Guide \n" and Book_File's "g.xml" are joined and then trimmed only at
    // the ends, which leaves "Guide \ng.xml".
    EXPECT_EQ(children.at(1).text(), QStringLiteral("Guide \ng.xml"));
    EXPECT_EQ(children.at(2).childNodes().size(), 1);  // xml:space="preserve" keeps its blank
}

TEST(Xml, SelectionAndNullNodes)
{
    Document doc;
    ASSERT_TRUE(
        doc.loadXml("<QX_TOC><QX_Books>"
                    "<Book><Book_Name>Alpha</Book_Name><Book_Acro>A1</Book_Acro></Book>"
                    "<Book><Book_Name>User Favorites Verification Reports</Book_Name><Book_Acro>R9</Book_Acro>"
                    "<Book_File type=\"xml\">r.xml</Book_File></Book>"
                    "</QX_Books></QX_TOC>"));
    struct Case {
        QString xpath;
        QString text;  // empty: nothing found
    };
    // selectSingleNode gives the first match in document order. An attribute node's text is its
    // value, and an empty expected text means a null node.
    const std::vector<Case> cases{
        {QStringLiteral("//Book[Book_Name='User Favorites Verification Reports']/Book_Acro"), QStringLiteral("R9")},
        {QStringLiteral("QX_TOC/QX_Books/Book/Book_Name"), QStringLiteral("Alpha")},
        {QStringLiteral("//Book_File[@type='xml']"), QStringLiteral("r.xml")},
        {QStringLiteral("//Book_File[@type='htm']"), QString()},
        {QStringLiteral("//Book_File/@type"), QStringLiteral("xml")},
        {QStringLiteral("//Nothing"), QString()},
    };
    for (const Case& c : cases) {
        const Node found = doc.selectSingleNode(c.xpath);
        EXPECT_EQ(found.isNull(), c.text.isEmpty()) << c.xpath.toStdString();
        // A Node tests as true when it is not null.
        if (found) {
            EXPECT_EQ(found.text(), c.text) << c.xpath.toStdString();
        }
    }
    // XPath positions start at 1, so this is the second Book, R9.
    const Node book = doc.selectSingleNode(QStringLiteral("//Book[2]"));
    EXPECT_EQ(book.selectSingleNode(QStringLiteral("Book_Acro")).text(), QStringLiteral("R9"));
    EXPECT_EQ(book.childElement(QStringLiteral("Book_File")).attribute(QStringLiteral("type")), QStringLiteral("xml"));
    EXPECT_EQ(book.attribute(QStringLiteral("type")), std::nullopt);

    // Both a malformed expression and one that yields a number instead of nodes raise
    // InvalidProcedureCall.
    EXPECT_EQ(errorNumberOf([&] { doc.selectSingleNode(QStringLiteral("//Book[")); }), err::InvalidProcedureCall);
    EXPECT_EQ(errorNumberOf([&] { doc.selectSingleNode(QStringLiteral("count(//Book)")); }), err::InvalidProcedureCall);

    const Node none = doc.selectSingleNode(QStringLiteral("//Missing"));
    // Every use of a null node raises ObjectVariableNotSet. `none` is const, so setText is called
    // on a copy.
    const std::vector<std::function<void()>> uses{
        [&] { none.text(); },
        [&] { none.nodeName(); },
        [&] { none.selectSingleNode(QStringLiteral("x")); },
        [&] { none.childNodes(); },
        [&] { none.attribute(QStringLiteral("type")); },
        [&] { Node(none).setText(QStringLiteral("x")); },
        [&] { none.asElement(); },
    };
    for (const auto& use : uses)
        EXPECT_EQ(errorNumberOf(use), err::ObjectVariableNotSet);
}

TEST(Xml, BuildEditAndSaveAtomically)
{
    test::TempDir dir;
    Document doc;
    ASSERT_TRUE(doc.loadXml("<Root><Name>old</Name></Root>"));
    Node link = doc.createElement(QStringLiteral("QX_Link"));
    Node location = doc.createElement(QStringLiteral("Link_Location"));
    // Text that needs escaping, including "]]>", must come back exactly as set after the save and
    // the reload.
    location.setText(QStringLiteral("a & <b> ]]> &amp;"));
    link.appendChild(location);
    doc.documentElement().appendChild(link);
    doc.createElement(QStringLiteral("Unused"));  // freed with the document
    doc.selectSingleNode(QStringLiteral("//Name")).setText(QStringLiteral("new"));
    // A name with a space is not a valid XML name.
    EXPECT_EQ(errorNumberOf([&] { doc.createElement(QStringLiteral("bad name")); }), err::InvalidProcedureCall);
    // link already contains location, so appending link into location would put a node inside
    // itself.
    EXPECT_EQ(errorNumberOf([&] { location.appendChild(link); }), err::InvalidProcedureCall);

    const QString path = dir.file(QStringLiteral("out.xml"));
    doc.save(path);
    Document again;
    ASSERT_TRUE(again.load(path, qx::ReadLimits{}));
    EXPECT_EQ(again.selectSingleNode(QStringLiteral("/Root/QX_Link/Link_Location")).text(),
              QStringLiteral("a & <b> ]]> &amp;"));
    EXPECT_EQ(again.selectSingleNode(QStringLiteral("/Root/Name")).text(), QStringLiteral("new"));
    // A document loaded from a file remembers the path it came from.
    EXPECT_EQ(again.sourcePath(), path);

    // The parent folder does not exist: PathNotFound. The path below names the folder itself:
    // PathFileAccessError.
    EXPECT_EQ(errorNumberOf([&] { doc.save(dir.file(QStringLiteral("missing/out.xml"))); }), err::PathNotFound);
    EXPECT_EQ(errorNumberOf([&] { doc.save(dir.path()); }), err::PathFileAccessError);

    // Replacing an existing file goes through a new file: a reader holding the old one
    // still sees it whole.
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    ASSERT_TRUE(doc.loadXml("<Replaced/>"));
    doc.save(path);
    EXPECT_TRUE(old.readAll().contains("QX_Link"));
    EXPECT_TRUE(test::TempDir::read(path).contains("<Replaced/>"));
}

// A save into a folder the user may not write fails saying so and leaves the old file
// whole, with nothing beside it.
TEST(XmlPermissions, ASaveIntoALockedFolderKeepsTheOldFile)
{
    // Skipped where owner permissions would not stop this process from writing, printing the
    // reason from test::kPermissionsRunAsUser.
    if (!test::permissionsBind())
        GTEST_SKIP() << test::kPermissionsRunAsUser;
    test::TempDir dir;
    Document doc;
    ASSERT_TRUE(doc.loadXml("<Root><Name>new</Name></Root>"));
    const QString lockedDir = dir.mkdir(QStringLiteral("locked"));
    const QString kept = dir.write(QStringLiteral("locked/kept.xml"), "<Old/>");
    // Read and search only: kept.xml can still be read, but no new entry can be made in the
    // folder, so a save that writes a new file first has to fail.
    QFile::setPermissions(lockedDir, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QString description;
    EXPECT_EQ(errorNumberOf([&] { doc.save(kept); }, &description), err::PermissionDenied);
    // The description is the classic text for PermissionDenied, followed by ": " and the path of
    // the target.
    EXPECT_EQ(description, classicDescription(err::PermissionDenied) + QStringLiteral(": ") + kept);
    EXPECT_EQ(test::TempDir::read(kept), QByteArray("<Old/>"));
    // Nothing was left behind besides kept.xml, not even a hidden file.
    EXPECT_EQ(QDir(lockedDir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("kept.xml")});
    // Gives write permission back so the folder can be emptied and removed afterwards. The checks
    // above are EXPECTs, so this line runs even when they fail.
    QFile::setPermissions(lockedDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// appendTextElement must produce what createElement, setText and appendChild produce together, and
// must return the new element. It fails like they do: InvalidProcedureCall for a bad name or a
// text-node parent, and ObjectVariableNotSet for a null parent.
TEST(Xml, TextElementsInOneStepAreTheThreeStepOnes)
{
    // Every text a report holds: plain, empty, markup, non-ASCII, longer than a short buffer.
    const QString texts[] = {QStringLiteral("plain"), QString(), QStringLiteral("a & <b> ]]> &amp; \"q\""),
                             QStringLiteral("Überblick \u00e9\u4e2d"), QString(300, QLatin1Char('x'))};
    Document stepwise, oneStep;
    ASSERT_TRUE(stepwise.loadXml("<Root/>"));
    ASSERT_TRUE(oneStep.loadXml("<Root/>"));
    for (const QString& text : texts) {
        Node child = stepwise.createElement(QStringLiteral("Link_Name"));
        child.setText(text);
        stepwise.documentElement().appendChild(child);
        const Node added = oneStep.documentElement().appendTextElement(QStringLiteral("Link_Name"), text);
        EXPECT_EQ(added.text(), text.trimmed());
    }
    // The two documents must serialize to identical bytes.
    EXPECT_EQ(oneStep.toXml(), stepwise.toXml());

    Node root = oneStep.documentElement();
    EXPECT_EQ(errorNumberOf([&] { root.appendTextElement(QStringLiteral("bad name"), QStringLiteral("x")); }),
              err::InvalidProcedureCall);
    // The text node of the first Link_Name. A text node cannot take children.
    Node text = oneStep.selectSingleNode(QStringLiteral("/Root/Link_Name/text()"));
    EXPECT_EQ(errorNumberOf([&] { text.appendTextElement(QStringLiteral("Name"), QStringLiteral("x")); }),
              err::InvalidProcedureCall);
    EXPECT_EQ(errorNumberOf([] { Node().appendTextElement(QStringLiteral("Name"), QStringLiteral("x")); }),
              err::ObjectVariableNotSet);
}

// setAttribute replaces an existing value and adds a new one. Quotes, ampersand and less-than come
// back exactly after a round trip, and the element's other children stay. A non-element target or
// an invalid name raises InvalidProcedureCall.
TEST(Xml, SetAttributeSetsReplacesAndEscapes)
{
    Document doc;
    ASSERT_TRUE(doc.loadXml("<Heading level=\"H2\"><!-- kept --></Heading>"));
    Node heading = doc.documentElement();
    heading.setAttribute(QStringLiteral("level"), QStringLiteral("H1"));
    heading.setAttribute(QStringLiteral("type"), QStringLiteral("a \"&<'"));
    Document again;
    ASSERT_TRUE(again.loadXml(doc.toXml()));
    EXPECT_EQ(again.documentElement().attribute(QStringLiteral("level")), QStringLiteral("H1"));
    EXPECT_EQ(again.documentElement().attribute(QStringLiteral("type")), QStringLiteral("a \"&<'"));
    // Setting attributes leaves the comment child where it was.
    EXPECT_EQ(again.documentElement().childNodes().size(), 1);
    Node comment = heading.childNodes().at(0);
    EXPECT_EQ(errorNumberOf([&] { comment.setAttribute(QStringLiteral("x"), QStringLiteral("1")); }),
              err::InvalidProcedureCall);
    EXPECT_EQ(errorNumberOf([&] { heading.setAttribute(QStringLiteral("bad name"), QStringLiteral("1")); }),
              err::InvalidProcedureCall);
}

}  // namespace
}  // namespace qx::xml
