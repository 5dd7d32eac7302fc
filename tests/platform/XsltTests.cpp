#include "platform/Error.h"
#include "platform/Xml.h"

#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QUrl>

#include <gtest/gtest.h>

namespace qx::xml {
namespace {

const QByteArray kReport =
    "<QX_VerifyReport><QX_Link><Link_Name>Guide</Link_Name><Status>OK</Status></QX_Link>"
    "<QX_Link><Link_Name>Gone</Link_Name><Status>Bad</Status></QX_Link></QX_VerifyReport>";

QByteArray sheet(const QByteArray& body, const QByteArray& extraNamespaces = {})
{
    return "<?xml version=\"1.0\"?>\n<xsl:stylesheet version=\"1.0\" "
           "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" " + extraNamespaces + ">\n"
           "<xsl:output method=\"html\"/>\n" + body + "\n</xsl:stylesheet>\n";
}

TEST(Xslt, TransformsWithASheetFromItsFolder)
{
    test::TempDir dir;
    dir.write(QStringLiteral("server/Docs/_Global Information/UserFav/labels.xml"), "<labels><bad>Broken link</bad></labels>");
    const QString sheetPath = dir.write(QStringLiteral("server/Docs/_Global Information/UserFav/QX_VerifyReport.xsl"), sheet(
        "<xsl:template match=\"/\"><html><body><xsl:for-each select=\"//QX_Link\">"
        "<p><xsl:value-of select=\"Link_Name\"/><xsl:text> </xsl:text><xsl:value-of select=\"Status\"/></p>"
        "</xsl:for-each><i><xsl:value-of select=\"document('labels.xml')/labels/bad\"/></i></body></html></xsl:template>"));
    Document report;
    ASSERT_TRUE(report.loadXml(kReport));
    Document style;
    ASSERT_TRUE(style.load(sheetPath));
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
    a.setText(QStringLiteral("   "));
    const QList<Node> before = a.childNodes();
    ASSERT_EQ(before.size(), 1);
    Document style;
    ASSERT_TRUE(style.loadXml(sheet("<xsl:strip-space elements=\"*\"/>"
                                    "<xsl:template match=\"/\"><n><xsl:value-of select=\"count(//text())\"/></n></xsl:template>")));
    EXPECT_TRUE(report.transformNode(style).contains("<n>1</n>"));
    ASSERT_EQ(a.childNodes().size(), 1);
    EXPECT_EQ(before.first().nodeName(), QStringLiteral("#text"));
    EXPECT_TRUE(report.toXml().contains("<a>   </a>"));
}

TEST(Xslt, HostileSheetsAreRefusedAndWriteNothing)
{
    test::TempDir dir;
    const QString outside = dir.write(QStringLiteral("private/secret.xml"), "<s>TOP-SECRET-42</s>");
    const QString written = dir.file(QStringLiteral("sheets/written.html"));
    const QString createdDir = dir.file(QStringLiteral("madedir"));
    const QByteArray exslNs = "xmlns:exsl=\"http://exslt.org/common\" extension-element-prefixes=\"exsl\"";
    // Nested selections whose cost multiplies with every level: stopped by the operation
    // budget instead of running for hours.
    QByteArray runaway = "count(//node())";
    for (int i = 0; i < 9; ++i)
        runaway = "count(//node()[" + runaway + " &gt; 0])";
    struct Case {
        const char* name;
        QByteArray sheet;
    };
    const std::vector<Case> cases{
        {"exsl:document",
         sheet("<xsl:template match=\"/\"><exsl:document href=\"" + written.toUtf8() + "\"><x/></exsl:document><ok/></xsl:template>", exslNs)},
        {"exsl:document into a new folder",
         sheet("<xsl:template match=\"/\"><exsl:document href=\"" + createdDir.toUtf8() + "/x.html\"><x/></exsl:document></xsl:template>", exslNs)},
        {"xsl:document",
         "<?xml version=\"1.0\"?><xsl:stylesheet version=\"1.1\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
         "<xsl:template match=\"/\"><xsl:document href=\"" + written.toUtf8() + "\"><x/></xsl:document></xsl:template></xsl:stylesheet>"},
        {"document() outside the folder",
         sheet("<xsl:template match=\"/\"><r><xsl:value-of select=\"document('" + QUrl::fromLocalFile(outside).toEncoded()
               + "')\"/></r></xsl:template>")},
        {"document() climbing out",
         sheet("<xsl:template match=\"/\"><r><xsl:value-of select=\"document('../private/secret.xml')\"/></r></xsl:template>")},
        {"document() over the network",
         sheet("<xsl:template match=\"/\"><r><xsl:value-of select=\"document('http://127.0.0.1:9/x.xml')\"/></r></xsl:template>")},
        {"import outside the folder",
         sheet("<xsl:import href=\"" + QUrl::fromLocalFile(dir.file(QStringLiteral("private/evil.xsl"))).toEncoded()
               + "\"/><xsl:template match=\"/\"/>")},
        {"runaway XPath", sheet("<xsl:template match=\"/\"><r><xsl:value-of select=\"" + runaway + "\"/></r></xsl:template>")},
        {"endless recursion",
         sheet("<xsl:template match=\"/\"><xsl:call-template name=\"f\"/></xsl:template>"
               "<xsl:template name=\"f\"><xsl:call-template name=\"f\"/></xsl:template>")},
    };
    dir.write(QStringLiteral("private/evil.xsl"), sheet("<xsl:template match=\"/\">TOP-SECRET-42</xsl:template>"));
    Document report;
    ASSERT_TRUE(report.loadXml(kReport));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.write(QStringLiteral("sheets/hostile.xsl"), c.sheet);
        Document style;
        ASSERT_TRUE(style.load(path)) << style.parseError().toStdString();
        try {
            const QByteArray out = report.transformNode(style);
            ADD_FAILURE() << "transform succeeded: " << out.constData();
        } catch (const Error& e) {
            EXPECT_EQ(e.number(), err::InvalidProcedureCall);
            EXPECT_TRUE(e.description().startsWith(QStringLiteral("Invalid procedure call or argument: ")))
                << e.what();
            EXPECT_FALSE(e.description().contains(QStringLiteral("TOP-SECRET"))) << e.what();
        }
        EXPECT_FALSE(QFile::exists(written));
        EXPECT_FALSE(QFile::exists(createdDir));
    }
}

TEST(Xslt, SheetFromMemoryReadsNoFiles)
{
    test::TempDir dir;
    const QString data = dir.write(QStringLiteral("data.xml"), "<d>x</d>");
    Document style;
    ASSERT_TRUE(style.loadXml(sheet("<xsl:template match=\"/\"><r><xsl:value-of select=\"document('"
                                    + QUrl::fromLocalFile(data).toEncoded() + "')\"/></r></xsl:template>")));
    Document report;
    ASSERT_TRUE(report.loadXml(kReport));
    EXPECT_THROW(report.transformNode(style), Error);

    Document notASheet;
    ASSERT_TRUE(notASheet.loadXml("<plain/>"));
    EXPECT_THROW(report.transformNode(notASheet), Error);
    EXPECT_THROW(report.transformNode(Document()), Error);
}

}  // namespace
}  // namespace qx::xml
