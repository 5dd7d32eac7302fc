// The report style sheet's operation limit against sheets whose work grows in different
// ways, on generated reports of the given sizes:
//
//   bench_sheet_budget [ENTRIES...] [SHEET...]    (default 2000 20000, every sheet)
//
//   linear          the sample suite's sheet: a fixed amount of work per entry
//   quadratic       each row counts the rows before it
//   grouping        groups by status without keys: each row compares its status with
//                   that of every earlier row
//   runaway         a template calling itself twice, sixty deep
//   runaway XPath   selections nested three deep over every node
//
// For each it prints the wall time and whether the page was rendered or the sheet
// stopped (and by which limit), with the default limits or, with
// QX_BENCH_SHEET_OPERATIONS=MILLIONS, the base [Limits] SheetOperations would set. A
// linear sheet must render at any size, a runaway one must stop within seconds; what a
// quadratic one gets through is the trade between the two.
#include "platform/Error.h"
#include "platform/files/ReadLimits.h"
#include "platform/xml/Xml.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <chrono>
#include <cstdio>
#include <vector>

namespace {

QByteArray sheet(const QByteArray& body)
{
    return "<?xml version=\"1.0\"?><xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
           "<xsl:output method=\"html\"/>"
        + body + "</xsl:stylesheet>";
}

// A report as a run writes it: a heading and ENTRIES links, one in ten bad.
QByteArray report(int entries)
{
    QByteArray xml =
        "<QX_VerifyReport><QX_ReportHeading><QX_ReportName>Report</QX_ReportName><QX_UserName>ann"
        "</QX_UserName><QX_ReportDate>1/2/2024</QX_ReportDate><QX_ReportTime>10:00</QX_ReportTime>"
        "<QX_Date_Migration/><QX_Categories/></QX_ReportHeading><QX_ReportLinks>";
    for (int i = 0; i < entries; ++i) {
        const QByteArray n = QByteArray::number(i);
        const QByteArray book = QByteArray::number(i / 58);
        xml += "<QX_Link><Link_Location>Book " + book + "-&gt;Heading " + n + "</Link_Location><Link_Name>Heading " + n
            + "</Link_Name><Link_Path>/srv/docs/book" + book + "/page" + n + ".htm</Link_Path><Status>"
            + (i % 10 == 9 ? "Bad" : "OK") + "</Status></QX_Link>";
    }
    return xml + "</QX_ReportLinks></QX_VerifyReport>";
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::vector<int> sizes;
    QStringList chosen;
    for (int i = 1; i < argc; ++i) {
        bool number = false;
        const int entries = QString::fromLocal8Bit(argv[i]).toInt(&number);
        if (number)
            sizes.push_back(entries);
        else
            chosen << QString::fromLocal8Bit(argv[i]);
    }
    if (sizes.empty())
        sizes = {2000, 20000};

    qx::ReadLimits limits;
    const qint64 millions = qEnvironmentVariableIntValue("QX_BENCH_SHEET_OPERATIONS");
    if (millions > 0)
        limits.sheetOperations = millions * 1'000'000;

    QFile sample(QStringLiteral(QX_SAMPLE_SHEET));
    if (!sample.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read the sample sheet %s\n", QX_SAMPLE_SHEET);
        return 1;
    }
    const struct {
        const char* name;
        QByteArray xsl;
    } sheets[] = {
        {"linear", sample.readAll()},
        {"quadratic",
         sheet("<xsl:template match=\"/\"><table><xsl:for-each select=\"//QX_Link\"><tr><td>"
               "<xsl:value-of select=\"count(preceding-sibling::QX_Link) + 1\"/></td><td>"
               "<xsl:value-of select=\"Link_Name\"/></td></tr></xsl:for-each></table></xsl:template>")},
        {"grouping",
         sheet("<xsl:template match=\"/\"><xsl:for-each select=\"//QX_Link[not(Status = "
               "preceding-sibling::QX_Link/Status)]\"><xsl:variable name=\"s\" select=\"Status\"/><h2>"
               "<xsl:value-of select=\"$s\"/></h2><xsl:for-each select=\"//QX_Link[Status = $s]\"><p>"
               "<xsl:value-of select=\"Link_Name\"/></p></xsl:for-each></xsl:for-each></xsl:template>")},
        {"runaway",
         sheet("<xsl:template match=\"/\"><r><xsl:call-template name=\"t\"><xsl:with-param name=\"n\" "
               "select=\"60\"/></xsl:call-template></r></xsl:template><xsl:template name=\"t\">"
               "<xsl:param name=\"n\"/><xsl:if test=\"$n &gt; 0\"><xsl:call-template name=\"t\">"
               "<xsl:with-param name=\"n\" select=\"$n - 1\"/></xsl:call-template><xsl:call-template "
               "name=\"t\"><xsl:with-param name=\"n\" select=\"$n - 1\"/></xsl:call-template></xsl:if>"
               "</xsl:template>")},
        {"runaway XPath",
         sheet("<xsl:template match=\"/\"><r><xsl:value-of select=\"count(//node()[count(//node()["
               "count(//node()) &gt; 0]) &gt; 0])\"/></r></xsl:template>")},
    };

    for (const int entries : sizes) {
        qx::xml::Document doc;
        if (!doc.loadXml(report(entries))) {
            std::fprintf(stderr, "the generated report does not load\n");
            return 1;
        }
        for (const auto& s : sheets) {
            if (!chosen.isEmpty() && !chosen.contains(QString::fromUtf8(s.name)))
                continue;
            qx::xml::Document style;
            if (!style.loadXml(s.xsl)) {
                std::fprintf(stderr, "the %s sheet does not load\n", s.name);
                return 1;
            }
            QString outcome;
            const auto start = std::chrono::steady_clock::now();
            try {
                outcome = QStringLiteral("rendered %1 bytes").arg(doc.transformNode(style, limits).size());
            } catch (const qx::Error& e) {
                outcome = e.description().section(QLatin1Char('\n'), 0, 0);
            }
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            std::printf("%7d entries  %-13s %7.2f s  %s\n", entries, s.name, seconds, qPrintable(outcome));
            std::fflush(stdout);
        }
    }
    return 0;
}
