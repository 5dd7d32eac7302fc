// A transformation reads its source in place unless the sheet strips white space, and a
// saved document is streamed to disk: the caller's document and the bytes must not tell.
#include "platform/xml/Xml.h"

#include "support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

namespace qx::xml {
namespace {

// `imports` goes before xsl:output, because XSLT requires every xsl:import to come first among the
// stylesheet's children.
QByteArray sheet(const QByteArray& body, const QByteArray& imports = {})
{
    return "<?xml version=\"1.0\"?>\n<xsl:stylesheet version=\"1.0\" "
           "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">\n"
        + imports + "<xsl:output method=\"xml\"/>\n" + body + "\n</xsl:stylesheet>\n";
}

// Writes the names of all elements, sorted by name. For "<r><a/><b>x</b><c/></r>" that is "abcr",
// whatever blank text the source holds, so the output is the same whether a sheet strips space or
// not.
const QByteArray kSorting =
    "<xsl:template match=\"/\"><o><xsl:for-each select=\"//*\">"
    "<xsl:sort select=\"name()\"/><xsl:value-of select=\"name()\"/></xsl:for-each></o>"
    "</xsl:template>";

// The element a is given a blank text child, which a sheet that strips space would remove from the
// tree it reads. Each case checks that the caller's tree, its serialized form and a handle already
// held on that text node all come through the transformation unchanged.
TEST(XmlSharedSource, SheetsThatStripSpaceOrNotLeaveTheCallersDocumentWhole)
{
    struct Case {
        const char* name;
        QByteArray sheet;
    };
    const std::vector<Case> cases{
        {"no stripping", sheet(kSorting)},
        {"strip-space *", sheet("<xsl:strip-space elements=\"*\"/>" + kSorting)},
        {"strip-space by name", sheet("<xsl:strip-space elements=\"a\"/>" + kSorting)},
        {"preserve-space", sheet("<xsl:preserve-space elements=\"a\"/>" + kSorting)},
    };
    test::TempDir dir;
    // A sheet that only strips blank text from every element; it is used by the import at the end
    // of the test.
    dir.write(QStringLiteral("base.xsl"), sheet("<xsl:strip-space elements=\"*\"/>"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document doc;
        ASSERT_TRUE(doc.loadXml("<r><a/><b>x</b><c/></r>"));
        Node a = doc.selectSingleNode(QStringLiteral("/r/a"));
        // Two spaces and nothing else: exactly the text that xsl:strip-space removes.
        a.setText(QStringLiteral("  "));
        const QList<Node> text = a.childNodes();
        ASSERT_EQ(text.size(), 1);
        // A snapshot of the serialized tree, compared after the transformation.
        const QByteArray before = doc.toXml();

        Document style;
        ASSERT_TRUE(style.loadXml(c.sheet));
        EXPECT_TRUE(doc.transformNode(style).contains("<o>abcr</o>"));
        EXPECT_EQ(doc.toXml(), before);
        ASSERT_EQ(a.childNodes().size(), 1);
        EXPECT_EQ(text.first().nodeName(), QStringLiteral("#text"));

        // The order of the elements is what the tree says after it changes, not what it
        // was while the sheet ran.
        Node root = doc.documentElement();
        // Appending a node that is already in the tree moves it, so the children end up in the
        // order c, a, b.
        root.appendChild(a);
        root.appendChild(doc.selectSingleNode(QStringLiteral("/r/b")));
        // The first child in the new order is c.
        EXPECT_EQ(doc.selectSingleNode(QStringLiteral("/r/*")).nodeName(), QStringLiteral("c"));
        // A union is returned in document order, so a, which now stands before b, is the node
        // found.
        EXPECT_EQ(doc.selectSingleNode(QStringLiteral("(/r/b | /r/a)")).nodeName(), QStringLiteral("a"));
        // The sheet sorts by name, so this shows that a transformation still runs over the
        // reordered tree and gives the same answer.
        EXPECT_TRUE(doc.transformNode(style).contains("<o>abcr</o>"));
    }

    // A sheet that strips nothing itself but imports one that does.
    const QString importing =
        dir.write(QStringLiteral("importing.xsl"), sheet(kSorting, "<xsl:import href=\"base.xsl\"/>"));
    // Loaded from its file rather than from memory, so that the relative href "base.xsl" can find
    // the file written beside it.
    Document doc;
    ASSERT_TRUE(doc.loadXml("<r><a/></r>"));
    Node a = doc.selectSingleNode(QStringLiteral("/r/a"));
    a.setText(QStringLiteral(" "));
    const QList<Node> text = a.childNodes();
    Document style;
    ASSERT_TRUE(style.load(importing, qx::ReadLimits{}));
    // a and r, sorted by name. The sheet strips space only through its import.
    EXPECT_TRUE(doc.transformNode(style).contains("<o>ar</o>"));
    EXPECT_EQ(text.first().nodeName(), QStringLiteral("#text"));
    // The caller's a still holds its one space after the imported sheet has stripped space.
    EXPECT_TRUE(doc.toXml().contains("<a> </a>"));
}

// The bytes on disk must match toXml() exactly. This includes a document declared ISO-8859-1 with
// raw Latin-1 bytes, escaped characters, a comment, and an added element whose text "x < y" has to
// be escaped.
TEST(XmlSharedSource, SavedFileHoldsExactlyWhatToXmlGives)
{
    test::TempDir dir;
    const std::vector<QByteArray> documents{
        "<r/>",
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r a=\"\xe9\">caf\xe9</r>",
        "<QX_VerifyReport><QX_ReportHeading><QX_ReportName>A &amp; &lt;B&gt;</QX_ReportName><QX_UserName/>"
        "</QX_ReportHeading><!-- note --><QX_ReportLinks><QX_Link><Link_Name>\xc3\xa9 \"q\"</Link_Name>"
        "</QX_Link></QX_ReportLinks></QX_VerifyReport>",
    };
    for (const QByteArray& xml : documents) {
        SCOPED_TRACE(xml.constData());
        Document doc;
        ASSERT_TRUE(doc.loadXml(xml));
        Node root = doc.documentElement();
        Node added = doc.createElement(QStringLiteral("Added"));
        added.setText(QStringLiteral("x < y"));
        root.appendChild(added);
        // The same path is reused on every iteration, so each save overwrites the file written
        // before it.
        const QString path = dir.file(QStringLiteral("saved.xml"));
        doc.save(path);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), doc.toXml());
    }

    // A large document is written whole.
    Document big;
    ASSERT_TRUE(big.loadXml("<r/>"));
    Node root = big.documentElement();
    // 20,000 elements make a document far larger than a single write buffer.
    for (int i = 0; i < 20000; ++i) {
        Node e = big.createElement(QStringLiteral("e"));
        e.setText(QString::number(i));
        root.appendChild(e);
    }
    const QString path = dir.file(QStringLiteral("big.xml"));
    big.save(path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), big.toXml());
}

// The cases show the rule. xml:space="preserve" on an element or an ancestor keeps blank text,
// even below an element that says "default". "default", or any other value, keeps nothing on its
// own. An element named text in the XSLT namespace keeps its blank whatever its prefix. A null
// field means that side is not checked.
TEST(XmlSharedSource, BlankTextGoesUnlessXmlSpaceOrXslTextKeepsIt)
{
    struct Case {
        const char* xml;
        const char* kept;     // in toXml() when the blank stays
        const char* dropped;  // in toXml() when it goes
    };
    const std::vector<Case> cases{
        {"<r> <p xml:space=\"preserve\"> <q xml:space=\"default\"> </q></p> </r>", "<q xml:space=\"default\"> </q>",
         "<r>\n  <p"},
        {"<r xml:space=\"preserve\"><p xml:space=\"default\"> </p></r>", "<p xml:space=\"default\"> </p>", nullptr},
        {"<r xml:space=\"default\"><p xml:space=\"bogus\"> </p></r>", nullptr, "<p xml:space=\"bogus\"/>"},
        {"<r><p xml:space=\"default\"><q> </q></p></r>", nullptr, "<q/>"},
        // Text that an entity expands to is text like any other.
        {"<!DOCTYPE r [<!ENTITY sp \" \">]><r> <p>&sp;</p> <q xml:space=\"preserve\">&sp;</q></r>",
         "<q xml:space=\"preserve\"> </q>", "<p/>"},
        {"<r> <x:text xmlns:x=\"http://www.w3.org/1999/XSL/Transform\"> </x:text> </r>", "\"> </x:text>",
         "<r>\n  <x:text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        Document doc;
        ASSERT_TRUE(doc.loadXml(c.xml));
        // Where blank text is dropped, toXml() indents instead, as the "<r>\n  <p" expectations
        // show.
        const QByteArray xml = doc.toXml();
        if (c.kept) {
            EXPECT_TRUE(xml.contains(c.kept)) << xml.constData();
        }
        if (c.dropped) {
            EXPECT_TRUE(xml.contains(c.dropped)) << xml.constData();
        }
    }
}

// childElement matches the qualified name exactly as written, "p:x", and not the namespace URI
// form, a prefix alone or a partial name. The comparison covers non-ASCII names byte for byte. An
// embedded or trailing NUL does not match "x", and an empty name finds nothing.
TEST(XmlSharedSource, NamesAndTextsKeepTheirBytesWhateverTheirLengthOrAlphabet)
{
    Document doc;
    ASSERT_TRUE(doc.loadXml(
        "<r xmlns:p=\"urn:p\"><p:x>prefixed</p:x><x>plain</x><\xc3\x9cn\xc3\xaf a\xc3\xa9=\"v\">u</\xc3\x9cn\xc3\xaf></r>"));
    Node root = doc.documentElement();
    struct Case {
        QString name;
        const char* text;  // nullptr: no such child
    };
    const std::vector<Case> cases{
        {QStringLiteral("p:x"), "prefixed"},
        {QStringLiteral("x"), "plain"},
        {QStringLiteral("p"), nullptr},
        {QStringLiteral("p:"), nullptr},
        {QStringLiteral(":x"), nullptr},
        {QStringLiteral("urn:p:x"), nullptr},
        {QString::fromUtf8("\xc3\x9cn\xc3\xaf"), "u"},
        {QString::fromUtf8("\xc3\x9cn"), nullptr},
        {QStringLiteral("x") + QChar(0) + QStringLiteral("y"), nullptr},
        {QStringLiteral("x") + QChar(0), nullptr},
        {QString(), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // A miss gives a null node rather than raising an error, which the test reads with
        // isNull().
        const Node child = root.childElement(c.name);
        if (!c.text) {
            EXPECT_TRUE(child.isNull());
            continue;
        }
        ASSERT_FALSE(child.isNull());
        EXPECT_EQ(child.text(), QString::fromUtf8(c.text));
    }
    EXPECT_EQ(root.childElement(QString::fromUtf8("\xc3\x9cn\xc3\xaf")).attribute(QString::fromUtf8("a\xc3\xa9")),
              QStringLiteral("v"));

    // Lengths 255 and 256 fall on either side of a boundary; the others are long text, markup
    // characters, a character outside the 16-bit range and DEL.
    const std::vector<QString> texts{
        QString(),
        QStringLiteral("short"),
        QString(255, QLatin1Char('a')),
        QString(256, QLatin1Char('b')),
        QString(5000, QLatin1Char('c')),
        QString::fromUtf8("\xc3\xa9 < & > \xf0\x9f\x98\x80"),
        QStringLiteral("a") + QChar(0x7f) + QStringLiteral("b"),
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.left(20).toStdString());
        Node e = doc.createElement(QStringLiteral("t"));
        e.setText(text);
        root.appendChild(e);
        // text() trims its result, so a value with blanks at its ends reads back trimmed. The
        // empty string stays empty.
        EXPECT_EQ(e.text(), text.trimmed());
        Document back;
        // The whole document goes through a round trip; the last child of the reloaded root is the
        // element just added.
        ASSERT_TRUE(back.loadXml(doc.toXml()));
        Node last = back.documentElement().childNodes().last();
        EXPECT_EQ(last.text(), text.trimmed());
    }
}

// text() joins the text of all descendants, skipping comments, and trims only the ends.
// attribute() gives std::nullopt for a missing attribute and an empty string for one that is
// present but empty. It finds the prefixed p:b under the name "b".
TEST(XmlSharedSource, TextAndAttributesReadTheSameWhateverTheNodesHold)
{
    Document doc;
    ASSERT_TRUE(
        doc.loadXml("<!DOCTYPE r [<!ENTITY v \"dflt\">]>"
                    "<r xmlns:p=\"urn:p\">"
                    "<e a=\" one \" p:b=\"two\" c=\"x &amp; y\" z=\"\" d=\"&v;\">  plain  </e>"
                    "<e><!-- c -->before<i>in</i> after </e>"
                    "<e><![CDATA[ cdata ]]></e>"
                    "<e d=\"&v;\"/>"
                    "</r>"));
    const QList<Node> e = doc.documentElement().childNodes();
    ASSERT_EQ(e.size(), 4);
    EXPECT_EQ(e[0].text(), QStringLiteral("plain"));
    // "before" + "in" + " after": the space inside is kept, and the end is trimmed.
    EXPECT_EQ(e[1].text(), QStringLiteral("beforein after"));
    EXPECT_EQ(e[2].text(), QStringLiteral("cdata"));
    EXPECT_EQ(e[3].text(), QString());
    // Attribute values are not trimmed, unlike text().
    EXPECT_EQ(e[0].attribute(QStringLiteral("a")), QStringLiteral(" one "));
    EXPECT_EQ(e[0].attribute(QStringLiteral("b")), QStringLiteral("two"));
    EXPECT_EQ(e[0].attribute(QStringLiteral("c")), QStringLiteral("x & y"));
    EXPECT_EQ(e[0].attribute(QStringLiteral("z")), QString());
    EXPECT_TRUE(e[0].attribute(QStringLiteral("z")).has_value());
    EXPECT_EQ(e[0].attribute(QStringLiteral("d")), QStringLiteral("dflt"));
    // Entities in attribute values are expanded on the last element as well, which has no text.
    EXPECT_EQ(e[3].attribute(QStringLiteral("d")), QStringLiteral("dflt"));
    EXPECT_EQ(e[0].attribute(QStringLiteral("q")), std::nullopt);

    // Changes are made through a copy of the handle; they reach the same node that e[3] names.
    Node set = e[3];
    set.setAttribute(QStringLiteral("n"), QStringLiteral("a<b"));
    set.setText(QString());
    // Stored raw and read back unescaped; escaping happens only when the document is serialized.
    EXPECT_EQ(set.attribute(QStringLiteral("n")), QStringLiteral("a<b"));
    EXPECT_EQ(set.text(), QString());
}

TEST(XmlSharedSource, TransformOutputFollowsTheSheetsOutputSettings)
{
    struct Case {
        const char* name;
        QByteArray sheet;
        QByteArray output;
    };
    // The é in the body is written as a character reference, so the encoding of the output is
    // chosen by the sheet alone.
    const QByteArray head =
        "<?xml version=\"1.0\"?><xsl:stylesheet version=\"1.0\" "
        "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">";
    const QByteArray body =
        "<xsl:template match=\"/\"><p a=\"&#233;\">caf&#233; &amp; <b>x</b></p></xsl:template>"
        "</xsl:stylesheet>";
    // Each output comes from the sheet's xsl:output settings. html writes é raw in the chosen
    // encoding. xml in UTF-8 writes the attribute's é as &#xE9; but the text raw. US-ASCII writes
    // both as decimal references. text drops the markup and adds no newline. A sheet that produces
    // nothing gives no bytes at all, not even a declaration or doctype.
    const std::vector<Case> cases{
        {"html", head + "<xsl:output method=\"html\"/>" + body, "<p a=\"\xc3\xa9\">caf\xc3\xa9 &amp; <b>x</b></p>\n"},
        {"html latin-1", head + "<xsl:output method=\"html\" encoding=\"ISO-8859-1\"/>" + body,
         "<p a=\"\xe9\">caf\xe9 &amp; <b>x</b></p>\n"},
        {"xml", head + "<xsl:output method=\"xml\"/>" + body,
         "<?xml version=\"1.0\"?>\n<p a=\"&#xE9;\">caf\xc3\xa9 &amp; <b>x</b></p>\n"},
        {"xml latin-1 indented", head + "<xsl:output method=\"xml\" encoding=\"ISO-8859-1\" indent=\"yes\"/>" + body,
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<p a=\"\xe9\">caf\xe9 &amp; <b>x</b></p>\n"},
        {"xml ascii", head + "<xsl:output method=\"xml\" encoding=\"US-ASCII\" omit-xml-declaration=\"yes\"/>" + body,
         "<p a=\"&#233;\">caf&#233; &amp; <b>x</b></p>\n"},
        {"text", head + "<xsl:output method=\"text\"/>" + body, "caf\xc3\xa9 & x"},
        {"empty", head + "<xsl:output method=\"xml\"/><xsl:template match=\"/\"/></xsl:stylesheet>", ""},
        {"doctype only",
         head
             + "<xsl:output method=\"html\" doctype-public=\"-//W3C//DTD HTML 4.01//EN\"/>"
               "<xsl:template match=\"/\"/></xsl:stylesheet>",
         ""},
    };
    Document doc;
    ASSERT_TRUE(doc.loadXml("<r/>"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document style;
        ASSERT_TRUE(style.loadXml(c.sheet));
        // Compared as std::string, so a mismatch prints both strings whole.
        EXPECT_EQ(doc.transformNode(style).toStdString(), c.output.toStdString());
    }

    // A page far larger than any buffer on the way arrives whole.
    Document big;
    ASSERT_TRUE(big.loadXml("<r/>"));
    Node root = big.documentElement();
    // 30,000 rows, each ending in é, make an HTML page much larger than any single buffer.
    for (int i = 0; i < 30000; ++i) {
        Node e = big.createElement(QStringLiteral("e"));
        e.setText(QStringLiteral("row %1 \u00e9").arg(i));
        root.appendChild(e);
    }
    Document rows;
    ASSERT_TRUE(rows.loadXml(head
                             + "<xsl:output method=\"html\"/><xsl:template match=\"/\"><table>"
                               "<xsl:for-each select=\"r/e\"><tr><td><xsl:value-of select=\".\"/></td></tr>"
                               "</xsl:for-each></table></xsl:template></xsl:stylesheet>"));
    const QByteArray html = big.transformNode(rows);
    EXPECT_TRUE(html.startsWith("<table>\n<tr><td>row 0 \xc3\xa9</td></tr>\n")) << html.left(60).constData();
    EXPECT_TRUE(html.endsWith("<tr><td>row 29999 \xc3\xa9</td></tr>\n</table>\n")) << html.right(60).constData();
    // Checking the start, the end and the count shows that no part of the page was lost or
    // repeated.
    EXPECT_EQ(html.count("<tr>"), 30000);
}

}  // namespace
}  // namespace qx::xml
