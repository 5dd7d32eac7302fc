/*
 * Tests the XSLT path of qx::xml::Document: a report is loaded, a style sheet is loaded from a
 * file or from memory, and transformNode turns the report into an HTML page as a QByteArray or
 * throws Error. The cases check that the source is left as it was, that a caller is told when the
 * source has been read before the page is delivered, and that sheets reaching outside their
 * folder, writing files or holding script are refused. They also check that ReadLimits stops
 * runaway sheets by memory, page size or operations, that a stop token ends a transformation or a
 * save, and that messages are trimmed. kReport and sheet() are the fixtures the tests share.
 */
#include "platform/Error.h"
#include "platform/xml/Xml.h"

#include "support/ErrorNumber.h"
#include "support/SlowSheet.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QUrl>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace qx::xml {
namespace {

// Two QX_Link entries, one OK and one Bad. Counting the root, the two QX_Link elements, and each
// link's Link_Name and Status elements with their texts gives 1 + 2 + 8 = 11 nodes, the count the
// operation-limit test quotes.
const QByteArray kReport =
    "<QX_VerifyReport><QX_Link><Link_Name>Guide</Link_Name><Status>OK</Status></QX_Link>"
    "<QX_Link><Link_Name>Gone</Link_Name><Status>Bad</Status></QX_Link></QX_VerifyReport>";

// Wraps a template body in a complete XSLT 1.0 stylesheet with HTML output. extraNamespaces is
// spliced into the xsl:stylesheet start tag after a space, so it must be attributes only. The XML
// declaration plus its newline is exactly 22 characters, which the entity test relies on.
QByteArray sheet(const QByteArray& body, const QByteArray& extraNamespaces = {})
{
    return "<?xml version=\"1.0\"?>\n<xsl:stylesheet version=\"1.0\" "
           "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" " + extraNamespaces + ">\n"
           "<xsl:output method=\"html\"/>\n" + body + "\n</xsl:stylesheet>\n";
}

TEST(Xslt, TransformsWithASheetFromItsFolder)
{
    test::TempDir dir;
    // labels.xml sits beside the sheet, so document('labels.xml') resolves against the sheet's own
    // path. That is why this sheet is loaded with load(path) rather than loadXml. The folder name
    // has a space, so the relative lookup must cope with one.
    dir.write(QStringLiteral("server/Docs/_Global Information/UserFav/labels.xml"),
              "<labels><bad>Broken link</bad></labels>");
    const QString sheetPath = dir.write(
        QStringLiteral("server/Docs/_Global Information/UserFav/QX_VerifyReport.xsl"),
        sheet(
            "<xsl:template match=\"/\"><html><body><xsl:for-each select=\"//QX_Link\">"
            "<p><xsl:value-of select=\"Link_Name\"/><xsl:text> </xsl:text><xsl:value-of select=\"Status\"/></p>"
            "</xsl:for-each><i><xsl:value-of select=\"document('labels.xml')/labels/bad\"/></i></body></html></xsl:template>"));
    Document report;
    ASSERT_TRUE(report.loadXml(kReport));
    Document style;
    ASSERT_TRUE(style.load(sheetPath, qx::ReadLimits{}));
    // Defaults for limits, callbacks and stop token; the page comes back as HTML bytes.
    const QByteArray html = report.transformNode(style);
    EXPECT_TRUE(html.contains("<p>Guide OK</p>")) << html.constData();
    EXPECT_TRUE(html.contains("<p>Gone Bad</p>")) << html.constData();
    EXPECT_TRUE(html.contains("<i>Broken link</i>")) << html.constData();
    // The sheet document is not consumed.
    EXPECT_EQ(report.transformNode(style), html);
}

TEST(Xslt, TransformLeavesTheSourceDocumentAlone)
{
    Document report;
    ASSERT_TRUE(report.loadXml("<r><a/><b>x</b></r>"));
    Node a = report.selectSingleNode(QStringLiteral("/r/a"));
    // A whitespace-only text node is exactly what xsl:strip-space elements="*" removes.
    a.setText(QStringLiteral("   "));
    const QList<Node> before = a.childNodes();
    ASSERT_EQ(before.size(), 1);
    Document style;
    ASSERT_TRUE(style.loadXml(
        sheet("<xsl:strip-space elements=\"*\"/>"
              "<xsl:template match=\"/\"><n><xsl:value-of select=\"count(//text())\"/></n></xsl:template>")));
    // Only "x" is counted, so the transformation saw the whitespace text as stripped.
    EXPECT_TRUE(report.transformNode(style).contains("<n>1</n>"));
    // Yet the report still has the text child, and the Node list taken before the transform still
    // points at a live #text node.
    ASSERT_EQ(a.childNodes().size(), 1);
    EXPECT_EQ(before.first().nodeName(), QStringLiteral("#text"));
    EXPECT_TRUE(report.toXml().contains("<a>   </a>"));
}

TEST(Xslt, TheSourceMayGoOnceItIsReadBeforeThePageIsWritten)
{
    // A caller frees (here: replaces) the source as soon as it is told, while the page is
    // still being written out; the page is whole, and the source's selections still work
    // afterwards (the order numbers libxslt wrote into it are gone).
    Document style;
    ASSERT_TRUE(
        style.loadXml(sheet("<xsl:template match=\"/\"><ul><xsl:for-each select=\"//QX_Link\">"
                            "<li><xsl:value-of select=\"Link_Name\"/></li></xsl:for-each></ul></xsl:template>")));
    // Each pass uses a fresh report; the second pass reloads it from inside the read callback.
    for (bool replace : {false, true}) {
        SCOPED_TRACE(replace);
        Document report;
        ASSERT_TRUE(report.loadXml(kReport));
        QStringList events;
        QByteArray page;
        // The third argument receives the finished page by value; the fourth is called once the
        // source has been read.
        report.transformNode(
            style, {},
            [&](QByteArray p) {
                events << QStringLiteral("page");
                page = std::move(p);
            },
            [&] {
                events << QStringLiteral("read");
                if (replace) {
                    // ASSERT_TRUE inside a lambda returns only from the lambda, but a failure is
                    // still recorded for the test.
                    ASSERT_TRUE(report.loadXml("<QX_VerifyReport/>"));
                }
            });
        // The read notice must come before the page; otherwise replacing the source would race the
        // page's writing.
        EXPECT_EQ(events, (QStringList{QStringLiteral("read"), QStringLiteral("page")}));
        EXPECT_TRUE(page.contains("<li>Guide</li>") && page.contains("<li>Gone</li>")) << page.constData();
        // A positional selection on the untouched report must still find the second Link_Name
        // after the transform.
        if (!replace) {
            EXPECT_EQ(report.selectSingleNode(QStringLiteral("(//Link_Name)[2]")).text(), QStringLiteral("Gone"));
        }
    }
    // A transformation that fails still says when it is done with the source.
    Document failing;
    // terminate="yes" makes the transformation fail before any page exists.
    ASSERT_TRUE(failing.loadXml(
        sheet("<xsl:template match=\"/\"><xsl:message terminate=\"yes\">no</xsl:message></xsl:template>")));
    Document report;
    ASSERT_TRUE(report.loadXml(kReport));
    bool read = false;
    EXPECT_THROW(report.transformNode(
                     failing, {}, [](const QByteArray&) {}, [&] { read = true; }),
                 Error);
    // The read callback ran even though transformNode threw.
    EXPECT_TRUE(read);
}

TEST(Xslt, HostileSheetsAreRefusedAndWriteNothing)
{
    test::TempDir dir;
    // The marker file lies in a sibling of the sheets folder, so any leak shows up as TOP-SECRET
    // in a description.
    const QString outside = dir.write(QStringLiteral("private/secret.xml"), "<s>TOP-SECRET-42</s>");
    // Target for the file-writing extensions; it must still not exist after every case.
    const QString written = dir.file(QStringLiteral("sheets/written.html"));
    const QString createdDir = dir.file(QStringLiteral("madedir"));
    const QByteArray exslNs = "xmlns:exsl=\"http://exslt.org/common\" extension-element-prefixes=\"exsl\"";
    // Nested selections whose cost multiplies with every level: stopped by the operation
    // budget instead of running for hours.
    QByteArray runaway = "count(//node())";
    // After nine passes the expression nests ten count(//node()) calls, each filtering every node
    // by the one inside it. The &gt; is escaped because the expression sits in an XML attribute.
    for (int i = 0; i < 9; ++i)
        runaway = "count(//node()[" + runaway + " &gt; 0])";
    struct Case {
        const char* name;
        QByteArray sheet;
    };
    const std::vector<Case> cases{
        {"exsl:document",
         sheet("<xsl:template match=\"/\"><exsl:document href=\"" + written.toUtf8()
                   + "\"><x/></exsl:document><ok/></xsl:template>",
               exslNs)},
        {"exsl:document into a new folder",
         sheet("<xsl:template match=\"/\"><exsl:document href=\"" + createdDir.toUtf8()
                   + "/x.html\"><x/></exsl:document></xsl:template>",
               exslNs)},
        {"xsl:document",
         "<?xml version=\"1.0\"?><xsl:stylesheet version=\"1.1\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
         "<xsl:template match=\"/\"><xsl:document href=\""
             + written.toUtf8() + "\"><x/></xsl:document></xsl:template></xsl:stylesheet>"},
        {"document() outside the folder",
         sheet("<xsl:template match=\"/\"><r><xsl:value-of select=\"document('"
               + QUrl::fromLocalFile(outside).toEncoded() + "')\"/></r></xsl:template>")},
        {"document() climbing out",
         sheet(
             "<xsl:template match=\"/\"><r><xsl:value-of select=\"document('../private/secret.xml')\"/></r></xsl:template>")},
        {"document() over the network",
         sheet(
             "<xsl:template match=\"/\"><r><xsl:value-of select=\"document('http://127.0.0.1:9/x.xml')\"/></r></xsl:template>")},
        {"import outside the folder",
         sheet("<xsl:import href=\"" + QUrl::fromLocalFile(dir.file(QStringLiteral("private/evil.xsl"))).toEncoded()
               + "\"/><xsl:template match=\"/\"/>")},
        {"runaway XPath",
         sheet("<xsl:template match=\"/\"><r><xsl:value-of select=\"" + runaway + "\"/></r></xsl:template>")},
        {"endless recursion",
         sheet("<xsl:template match=\"/\"><xsl:call-template name=\"f\"/></xsl:template>"
               "<xsl:template name=\"f\"><xsl:call-template name=\"f\"/></xsl:template>")},
    };
    // Written after the cases are built but before any runs; only the import case points at it,
    // and its output would carry the marker if the import were followed.
    dir.write(QStringLiteral("private/evil.xsl"), sheet("<xsl:template match=\"/\">TOP-SECRET-42</xsl:template>"));
    Document report;
    ASSERT_TRUE(report.loadXml(kReport));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case overwrites the same file, so the sheet's folder is always sheets/. That makes
        // ../private/secret.xml climb into the sibling folder.
        const QString path = dir.write(QStringLiteral("sheets/hostile.xsl"), c.sheet);
        Document style;
        ASSERT_TRUE(style.load(path, qx::ReadLimits{})) << style.parseError().toStdString();
        try {
            const QByteArray out = report.transformNode(style);
            ADD_FAILURE() << "transform succeeded: " << out.constData();
        } catch (const Error& e) {
            // Every refusal, whether for file access, network, import, XPath cost or recursion,
            // must surface as InvalidProcedureCall with the standard prefix. It must never include
            // the marker text.
            EXPECT_EQ(e.number(), err::InvalidProcedureCall);
            EXPECT_TRUE(e.description().startsWith(QStringLiteral("Invalid procedure call or argument: "))) << e.what();
            EXPECT_FALSE(e.description().contains(QStringLiteral("TOP-SECRET"))) << e.what();
        }
        // Checked after each case, so no single sheet may leave the file or the folder behind.
        EXPECT_FALSE(QFile::exists(written));
        EXPECT_FALSE(QFile::exists(createdDir));
    }
}

// A sheet that declares `&nbsp;` and its like, the commonest idiom of hand-written
// sheets, loads from its file and writes the characters; one that declares anything else
// is refused saying why.
TEST(Xslt, SheetEntitiesAreExpandedOthersRefused)
{
    test::TempDir dir;
    // The internal subset declares two character entities, nbsp as 160 and copy as 169. They are
    // used both in an attribute and in text.
    const QString good = dir.write(
        QStringLiteral("sheets/nbsp.xsl"),
        "<?xml version=\"1.0\"?>\n<!DOCTYPE xsl:stylesheet [\n<!ENTITY nbsp \"&#160;\">\n<!ENTITY copy \"&#169;\">\n]>\n"
        "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">\n"
        "<xsl:output method=\"html\" encoding=\"UTF-8\"/>\n"
        "<xsl:template match=\"/\"><p title=\"&copy;&nbsp;2006\">&copy;&nbsp;<xsl:value-of select=\"count(//QX_Link)\"/>"
        "</p></xsl:template>\n</xsl:stylesheet>\n");
    Document report;
    ASSERT_TRUE(report.loadXml(kReport));
    Document style;
    ASSERT_TRUE(style.load(good, qx::ReadLimits{})) << style.parseError().toStdString();
    // With UTF-8 output each of the two characters becomes two bytes. The literal is split before
    // "2006" and "2" because a \x escape would otherwise swallow the following hex digits.
    EXPECT_EQ(report.transformNode(style).trimmed(),
              QByteArray("<p title=\"\xc2\xa9\xc2\xa0"
                         "2006\">\xc2\xa9\xc2\xa0"
                         "2</p>"));

    const QString secret = dir.write(QStringLiteral("secret.txt"), "TOP-SECRET-42");
    // mid(22) drops sheet()'s XML declaration and newline, so the DOCTYPE follows this file's own
    // declaration and there is not a second one.
    const QString bad = dir.write(QStringLiteral("sheets/xxe.xsl"),
                                  "<?xml version=\"1.0\"?>\n<!DOCTYPE xsl:stylesheet [<!ENTITY xxe SYSTEM \""
                                      + QUrl::fromLocalFile(secret).toEncoded() + "\">]>\n"
                                      + sheet("<xsl:template match=\"/\"><r>&xxe;</r></xsl:template>").mid(22));
    // The same Document that loaded the good sheet now refuses a SYSTEM entity at load time.
    // refusal() holds the reason.
    EXPECT_FALSE(style.load(bad, qx::ReadLimits{}));
    EXPECT_EQ(style.refusal(),
              QStringLiteral("entity \"xxe\" not allowed: it refers to a file or address outside the document"));
}

// Sheets written for Microsoft's parser turn a result tree fragment into nodes with
// msxsl:node-set: it gives what exsl:node-set gives, on a fragment, a node set and a
// string, and function-available finds it.
TEST(Xslt, MicrosoftNodeSetIsExsltNodeSet)
{
    const struct {
        const char* name;
        // Each expression is run once with msxsl and once with exsl in place of P.
        QByteArray expression;  // P: stands for the prefix
        const char* expected;
    } cases[] = {
        {"a fragment", "concat(count(P:node-set($f)/a), ' ', sum(P:node-set($f)/*), ' ', name(P:node-set($f)/*[3]))",
         "2 6 b"},
        {"a fragment walked by a predicate", "P:node-set($f)/a[. = 2]/following-sibling::*", "3"},
        {"a node set", "count(P:node-set(//QX_Link)) + count(P:node-set(//QX_Link)/Status)", "4"},
        {"a string", "concat(P:node-set('text'), count(P:node-set('text')))", "text1"},
        {"function-available", "function-available('P:node-set')", "true"},
    };
    Document report;
    ASSERT_TRUE(report.loadXml(kReport));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray pages[2];
        const std::pair<QByteArray, QByteArray> prefixes[] = {{"msxsl", "urn:schemas-microsoft-com:xslt"},
                                                              {"exsl", "http://exslt.org/common"}};
        for (int i = 0; i < 2; ++i) {
            const auto& [prefix, uri] = prefixes[i];
            // replace works on a copy, leaving the case's expression intact for the second prefix.
            const QByteArray select = QByteArray(c.expression).replace("P:", prefix + ":");
            // exclude-result-prefixes keeps the namespace declaration off <r>, so both pages can
            // be compared byte for byte.
            const QByteArray declaration =
                "xmlns:" + prefix + "=\"" + uri + "\" exclude-result-prefixes=\"" + prefix + "\"";
            Document style;
            ASSERT_TRUE(
                style.loadXml(sheet("<xsl:template match=\"/\"><xsl:variable name=\"f\"><a>1</a><a>2</a><b>3</b>"
                                    "</xsl:variable><r><xsl:value-of select=\""
                                        + select + "\"/></r></xsl:template>",
                                    declaration)));
            // A failure is recorded rather than thrown, so the other prefix still runs and the
            // comparison below still reports.
            try {
                pages[i] = report.transformNode(style).trimmed();
            } catch (const Error& e) {
                ADD_FAILURE() << prefix.constData() << ": " << e.what();
            }
        }
        // Checks the msxsl page against the expected text and against the exsl page.
        EXPECT_EQ(pages[0], "<r>" + QByteArray(c.expected) + "</r>");
        EXPECT_EQ(pages[0], pages[1]);
    }
}

// msxsl:script holds code that MSXML would run; we run none, so a sheet that has one is
// refused whole (whether or not its functions are called) and the description says so,
// and where.
TEST(Xslt, MicrosoftScriptIsRefusedSayingSo)
{
    test::TempDir dir;
    const QByteArray ns = "xmlns:msxsl=\"urn:schemas-microsoft-com:xslt\" xmlns:user=\"urn:user\"";
    const QByteArray script =
        "<msxsl:script language=\"JScript\" implements-prefix=\"user\">"
        "function twice(n) { return 2 * n; }</msxsl:script>\n";
    // Written first under parts/, so the include in the last case resolves relative to
    // sheets/report.xsl.
    const QString included = dir.write(QStringLiteral("sheets/parts/scripts.xsl"), sheet(script, ns));
    const struct {
        const char* name;
        QByteArray sheet;
        QString where;
    } cases[] = {
        {"called",
         sheet(script + "<xsl:template match=\"/\"><r><xsl:value-of select=\"user:twice(2)\"/></r></xsl:template>", ns),
         QStringLiteral("JScript, line 4 of ") + dir.file(QStringLiteral("sheets/report.xsl"))},
        {"never called", sheet(script + "<xsl:template match=\"/\"><r/></xsl:template>", ns),
         QStringLiteral("JScript, line 4 of ") + dir.file(QStringLiteral("sheets/report.xsl"))},
        {"no language", sheet("\n<msxsl:script>var x;</msxsl:script><xsl:template match=\"/\"><r/></xsl:template>", ns),
         QStringLiteral("line 5 of ") + dir.file(QStringLiteral("sheets/report.xsl"))},
        {"in an included sheet",
         sheet("<xsl:include href=\"parts/scripts.xsl\"/><xsl:template match=\"/\"><r/></xsl:template>"),
         QStringLiteral("JScript, line 4 of ") + included},
    };
    Document report;
    ASSERT_TRUE(report.loadXml(kReport));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Document style;
        // Every case writes the same sheets/report.xsl, the path the expected locations name.
        ASSERT_TRUE(style.load(dir.write(QStringLiteral("sheets/report.xsl"), c.sheet), qx::ReadLimits{}));
        try {
            const QByteArray page = report.transformNode(style);
            ADD_FAILURE() << "a page: " << page.constData();
        } catch (const Error& e) {
            EXPECT_EQ(e.number(), err::InvalidProcedureCall);
            const QString expected = QStringLiteral(
                "Invalid procedure call or argument: the style sheet contains an "
                "msxsl:script element with code (%1), which this program does not run");
            // The whole description must match, location included, whether or not the script's
            // function is called.
            EXPECT_EQ(e.description(), expected.arg(c.where));
        }
    }
}

// Sheets that would build a page of gigabytes in a few lines: each is stopped when it has
// taken its share of memory (a floor of 64 MB for a small report), or when its page
// passes the file limit, and says so.
TEST(Xslt, RunawayPagesAreStoppedByMemoryOrPageSize)
{
    // Sixteen characters doubled 40 times would be 16 × 2^40 bytes.
    const QByteArray doubling = sheet(
        "<xsl:template match=\"/\"><r><xsl:call-template name=\"d\"><xsl:with-param name=\"s\" select=\"'0123456789abcdef'\"/>"
        "<xsl:with-param name=\"n\" select=\"40\"/></xsl:call-template></r></xsl:template>"
        "<xsl:template name=\"d\"><xsl:param name=\"s\"/><xsl:param name=\"n\"/><xsl:choose>"
        "<xsl:when test=\"$n &gt; 0\"><xsl:call-template name=\"d\"><xsl:with-param name=\"s\" select=\"concat($s, $s)\"/>"
        "<xsl:with-param name=\"n\" select=\"$n - 1\"/></xsl:call-template></xsl:when>"
        "<xsl:otherwise><xsl:value-of select=\"$s\"/></xsl:otherwise></xsl:choose></xsl:template>");
    // Each level calls itself twice, so 24 levels give 2^24 = 16,777,216 empty p elements.
    const QByteArray flood = sheet(
        "<xsl:template match=\"/\"><r><xsl:call-template name=\"t\"><xsl:with-param name=\"n\" select=\"24\"/>"
        "</xsl:call-template></r></xsl:template>"
        "<xsl:template name=\"t\"><xsl:param name=\"n\"/><xsl:choose><xsl:when test=\"$n &gt; 0\">"
        "<xsl:call-template name=\"t\"><xsl:with-param name=\"n\" select=\"$n - 1\"/></xsl:call-template>"
        "<xsl:call-template name=\"t\"><xsl:with-param name=\"n\" select=\"$n - 1\"/></xsl:call-template>"
        "</xsl:when><xsl:otherwise><p class=\"x\"/></xsl:otherwise></xsl:choose></xsl:template>");
    // 2 MB of text: within the memory allowed, over a page limit of 1 MB.
    QByteArray twoMegabytes = doubling;
    // 16 × 2^17 = 2,097,152 bytes of text, the 2 MB of the comment above.
    twoMegabytes.replace("select=\"40\"", "select=\"17\"");
    struct Case {
        const char* name;
        QByteArray sheet;
        ReadLimits limits;
        const char* reason;
    };
    const std::vector<Case> cases{
        {"a string doubled forty times", doubling, {}, "the transformation needs more than 64 MB of memory"},
        {"sixteen million elements", flood, {}, "the transformation needs more than 64 MB of memory"},
        {"a page over the limit", twoMegabytes, ReadLimits{1024 * 1024}, "the page would be larger than 1 MB"},
    };
    Document report;
    ASSERT_TRUE(report.loadXml(kReport));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document style;
        ASSERT_TRUE(style.loadXml(c.sheet));
        try {
            const QByteArray page = report.transformNode(style, c.limits);
            ADD_FAILURE() << "a page of " << page.size() << " bytes";
        } catch (const Error& e) {
            EXPECT_EQ(e.number(), err::InvalidProcedureCall);
            EXPECT_TRUE(e.description().startsWith(QStringLiteral("Invalid procedure call or argument: ")
                                                   + QString::fromUtf8(c.reason)))
                << e.what();
        }
    }
    // The same page is written whole where the limit allows it.
    Document style;
    ASSERT_TRUE(style.loadXml(twoMegabytes));
    // Four megabytes admits the 2 MB of text plus its <r> markup.
    EXPECT_GT(report.transformNode(style, ReadLimits{4 * 1024 * 1024}).size(), 2 * 1024 * 1024);
}

// A sheet's operations are limited by a base (the configuration's) plus an allowance for
// every node of the report: a sheet whose work grows with the square of the report (each
// row counting the rows before it) renders 500 entries on a base far below its needs,
// runaway ones are still stopped (by their XPath steps, or their instructions, held to a
// tenth as many), and a raised base lets through what a lower one stopped. The
// description names the limit, how it came about and what raises it.
TEST(Xslt, TheOperationLimitGrowsWithTheReportAndSaysWhatRaisesIt)
{
    // Each entry has QX_Link, Link_Name, Status and two texts (five nodes); the two wrapper
    // elements add 2. So 500 entries give 2,502 nodes.
    QByteArray entries = "<QX_VerifyReport><QX_ReportLinks>";  // 2 + 5 nodes an entry
    for (int i = 1; i <= 500; ++i)
        entries += "<QX_Link><Link_Name>Entry " + QByteArray::number(i) + "</Link_Name><Status>OK</Status></QX_Link>";
    entries += "</QX_ReportLinks></QX_VerifyReport>";
    // Row k counts k − 1 preceding siblings, about 125,000 steps in all for 500 rows. That is
    // above the 100,000 base but within 100,000 + 100 × 2,502 = 350,200.
    const QByteArray quadratic = sheet(
        "<xsl:template match=\"/\"><table><xsl:for-each select=\"//QX_Link\"><tr><td>"
        "<xsl:value-of select=\"count(preceding-sibling::QX_Link) + 1\"/></td></tr></xsl:for-each></table></xsl:template>");
    const QByteArray runaway = sheet(
        "<xsl:template match=\"/\"><r><xsl:value-of select=\"count(//node()[count(//node()[count(//node()) &gt; 0]) &gt; 0])\"/>"
        "</r></xsl:template>");
    // 2^12 calls of a template, some 30,000 operations.
    const QByteArray exponential = sheet(
        "<xsl:template match=\"/\"><r><xsl:call-template name=\"t\"><xsl:with-param name=\"n\" select=\"12\"/>"
        "</xsl:call-template></r></xsl:template>"
        "<xsl:template name=\"t\"><xsl:param name=\"n\"/><xsl:if test=\"$n &gt; 0\">"
        "<xsl:call-template name=\"t\"><xsl:with-param name=\"n\" select=\"$n - 1\"/></xsl:call-template>"
        "<xsl:call-template name=\"t\"><xsl:with-param name=\"n\" select=\"$n - 1\"/></xsl:call-template>"
        "</xsl:if></xsl:template>");
    const struct {
        const char* name;
        const QByteArray& report;
        const QByteArray& sheet;
        qint64 base;
        // On success the page must end with this text; on an Error the description must start with
        // it. A case taking the wrong branch fails either comparison.
        const char* outcome;  // the page's end, or the reason it was stopped
    } cases[] = {
        {"quadratic, 500 entries", entries, quadratic, 100'000, "<tr><td>500</td></tr>\n</table>"},
        {"runaway, 500 entries", entries, runaway, 100'000,
         "the style sheet reached its limit of 350,200 operations (100,000, and 100 for each of the document's 2,502 "
         "nodes); [Limits] SheetOperations in the suite's configuration raises the 100,000"},
        {"exponential, small report", kReport, exponential, 10'000,
         "the style sheet reached its limit of 1,110 instructions (a tenth of its 11,100 operations: 10,000, and 100 for "
         "each of the document's 11 nodes); [Limits] SheetOperations in the suite's configuration raises the 10,000"},
        {"exponential, small report, base raised", kReport, exponential, 1'000'000, "<r></r>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Document report;
        ASSERT_TRUE(report.loadXml(c.report));
        Document style;
        ASSERT_TRUE(style.loadXml(c.sheet));
        ReadLimits limits;
        // The base comes from ReadLimits; the per-node allowance is added to it from the report.
        limits.sheetOperations = c.base;
        try {
            const QByteArray page = report.transformNode(style, limits).trimmed();
            EXPECT_TRUE(page.endsWith(c.outcome)) << page.right(80).constData();
        } catch (const Error& e) {
            EXPECT_EQ(e.number(), err::InvalidProcedureCall);
            EXPECT_TRUE(e.description().startsWith(QStringLiteral("Invalid procedure call or argument: ")
                                                   + QString::fromUtf8(c.outcome)))
                << e.what();
        }
    }
}

// A transformation and a save asked to stop from another thread, as a window's Cancel
// asks them while it waits: the sheet ends there, long before the operation limit that
// would have stopped it otherwise (some seconds of work), and hands over no page; the
// save leaves the old file as it was, and no temporary beside it. Both raise 18.
TEST(Xslt, AStopFromAnotherThreadEndsTheSheetAndTheSaveEarly)
{
    Document report;
    ASSERT_TRUE(report.loadXml(kReport));
    Document slow;
    ASSERT_TRUE(slow.loadXml(test::slowSheet()));
    ReadLimits limits;
    limits.sheetOperations = 30'000'000;  // 3 million instructions, about half the sheet
    std::stop_source stopSheet;
    long number = 0;
    QString description;
    bool delivered = false;
    // The transformation runs on its own thread so this thread can request the stop while it
    // works.
    std::thread rendering([&] {
        number = test::errorNumberOf(
            [&] {
                report.transformNode(
                    slow, limits, [&](QByteArray) { delivered = true; }, {}, stopSheet.get_token());
            },
            &description);
    });
    // Gives the sheet time to be well under way before the stop is requested.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    stopSheet.request_stop();
    rendering.join();
    EXPECT_EQ(number, err::UserInterrupt) << description.toStdString();
    // A stopped sheet must not hand over a partial page.
    EXPECT_FALSE(delivered);

    test::TempDir dir;
    const QString path = dir.write(QStringLiteral("report.xml"), "<old/>");
    std::stop_source stopSave;
    // The stop is requested before save is even called, so the save must give up before touching
    // the file.
    stopSave.request_stop();
    EXPECT_EQ(test::errorNumberOf([&] { report.save(path, stopSave.get_token()); }), err::UserInterrupt);
    EXPECT_EQ(test::TempDir::read(path), QByteArray("<old/>"));
    // Hidden files are listed too, so a leftover temporary of any name would show up.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("report.xml")});
}

// A sheet that emits messages by the hundred thousand and then fails: the description
// keeps the first few and the last, counts those between, and stays a box of a few
// lines.
TEST(Xslt, MessagesAreKeptFewAndCounted)
{
    // Seventeen levels of double recursion give 2^17 = 131,072 leaf messages, numbered 0 upward in
    // order by id*2 and id*2+1. A terminating message then fails the transformation.
    const QByteArray chatty = sheet(
        "<xsl:template match=\"/\"><xsl:call-template name=\"t\"><xsl:with-param name=\"n\" select=\"17\"/>"
        "<xsl:with-param name=\"id\" select=\"0\"/></xsl:call-template>"
        "<xsl:message terminate=\"yes\">giving up</xsl:message></xsl:template>"
        "<xsl:template name=\"t\"><xsl:param name=\"n\"/><xsl:param name=\"id\"/><xsl:choose><xsl:when test=\"$n &gt; 0\">"
        "<xsl:call-template name=\"t\"><xsl:with-param name=\"n\" select=\"$n - 1\"/>"
        "<xsl:with-param name=\"id\" select=\"$id * 2\"/></xsl:call-template>"
        "<xsl:call-template name=\"t\"><xsl:with-param name=\"n\" select=\"$n - 1\"/>"
        "<xsl:with-param name=\"id\" select=\"$id * 2 + 1\"/></xsl:call-template>"
        "</xsl:when><xsl:otherwise><xsl:message>message <xsl:value-of select=\"$id\"/></xsl:message></xsl:otherwise>"
        "</xsl:choose></xsl:template>");
    Document report;
    ASSERT_TRUE(report.loadXml(kReport));
    Document style;
    ASSERT_TRUE(style.loadXml(chatty));
    try {
        report.transformNode(style);
        ADD_FAILURE() << "the sheet ended without failing";
    } catch (const Error& e) {
        const QStringList lines = e.description().split(QLatin1Char('\n'));
        // The prefix plus message 0, messages 1 to 7, the count line and the terminating message
        // make ten lines.
        ASSERT_EQ(lines.size(), 10) << e.what();
        EXPECT_EQ(lines.first(), QStringLiteral("Invalid procedure call or argument: message 0"));
        EXPECT_EQ(lines.at(7), QStringLiteral("message 7"));
        // 131,072 leaves minus the 8 shown leaves 131,064 to count; the last line is the
        // terminating message.
        EXPECT_EQ(lines.at(8), QStringLiteral("(131064 more messages)"));
        EXPECT_EQ(lines.last(), QStringLiteral("giving up"));
    }
}

TEST(Xslt, SheetFromMemoryReadsNoFiles)
{
    test::TempDir dir;
    const QString data = dir.write(QStringLiteral("data.xml"), "<d>x</d>");
    Document style;
    // A sheet loaded from memory has no folder, so even a file URL to an existing file must be
    // refused.
    ASSERT_TRUE(style.loadXml(sheet("<xsl:template match=\"/\"><r><xsl:value-of select=\"document('"
                                    + QUrl::fromLocalFile(data).toEncoded() + "')\"/></r></xsl:template>")));
    Document report;
    ASSERT_TRUE(report.loadXml(kReport));
    EXPECT_THROW(report.transformNode(style), Error);

    Document notASheet;
    ASSERT_TRUE(notASheet.loadXml("<plain/>"));
    // A document that is not a stylesheet, and an empty Document, both throw rather than return a
    // page.
    EXPECT_THROW(report.transformNode(notASheet), Error);
    EXPECT_THROW(report.transformNode(Document()), Error);
}

}  // namespace
}  // namespace qx::xml
