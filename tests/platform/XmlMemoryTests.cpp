/*
 * Builds hostile and oversized inputs in a temporary folder and runs each one through the
 * separately built probe program named by QX_MEMORY_PROBE. The test checks two things for each
 * input: how the probe's answer begins, and how far its peak resident memory rose above a baseline
 * run that loads only "<r/>". runProbe starts one process per input and reads back its outcome
 * line and its peak. repeated, sheet and binaryRecursion build the inputs. The baseline has to be
 * measured before any case, since every bound is taken from it. A Markdown table of sizes,
 * outcomes, peaks and bounds goes to standard output.
 */
#include "support/TempDir.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <iostream>

namespace {

// Hostile inputs run through the probe program one by one, each in a process of its own,
// so that the peak resident memory it reports belongs to that input alone. Whatever an
// input is refused for or accepted with, its peak over the probe's baseline stays within
// a small multiple of its size: a parse within 24 times its size plus 16 MB, a
// transformation within 24 times the size of its documents plus 64 MB, which it can
// pass by the one allocation that crosses it (at most as much again); 32 MB besides for
// the C library's own keeping.
struct Probe {
    // Holds the last non-empty line that is not the peak line, which is the probe's one outcome
    // line. It stays empty when the probe did not finish.
    QString outcome;
    // Stays -1 on a timeout, a non-zero exit (the probe exits with 2 on bad arguments) or a
    // missing peak line; callers treat any value not above 0 as a failed run.
    qint64 peakKilobytes = -1;
};

// Waits at most 300,000 ms (five minutes) for the probe. Standard output is read only after the
// process has ended, so nothing is collected from a run that did not finish.
Probe runProbe(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral(QX_MEMORY_PROBE), arguments);
    Probe probe;
    if (!process.waitForFinished(300000) || process.exitCode() != 0)
        return probe;
    // The probe ends every line with a newline, so the split leaves an empty last piece; the loop
    // below skips it.
    const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        // "peak-kb " is 8 characters long, hence mid(8).
        if (line.startsWith(QLatin1String("peak-kb ")))
            probe.peakKilobytes = line.mid(8).toLongLong();
        else if (!line.isEmpty())
            probe.outcome = line;
    }
    return probe;
}

// The division rounds down to whole pieces, so the result is at most `bytes` long. For example,
// "&a;" (3 bytes) at 30,000 gives 10,000 references, and "<a/>" at 4 MB gives 1,048,576 elements.
QByteArray repeated(const QByteArray& piece, qint64 bytes)
{
    return piece.repeated(bytes / piece.size());
}

// Wraps template markup in an XSLT 1.0 stylesheet element, preceded by an XML declaration.
QByteArray sheet(const QByteArray& body)
{
    return "<?xml version=\"1.0\"?>\n<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
        + body + "</xsl:stylesheet>\n";
}

// A template t(n) that calls itself twice down to 0 and there does `leaf`.
QByteArray binaryRecursion(int depth, const QByteArray& leaf, const QByteArray& after = {})
{
    // Depth d makes 2^d leaf calls: 24 gives 16,777,216 leaves and 18 gives 262,144. `id` doubles,
    // and doubles plus one, on the way down, so the leaves get distinct ids from 0 to 2^d−1.
    // `after` follows the first call in the root template, so it runs only once every leaf has
    // run.
    return sheet("<xsl:template match=\"/\"><r><xsl:call-template name=\"t\"><xsl:with-param name=\"n\" select=\""
                 + QByteArray::number(depth) + "\"/><xsl:with-param name=\"id\" select=\"0\"/></xsl:call-template>"
                 + after + "</r></xsl:template>"
                 "<xsl:template name=\"t\"><xsl:param name=\"n\"/><xsl:param name=\"id\"/><xsl:choose>"
                 "<xsl:when test=\"$n &gt; 0\">"
                 "<xsl:call-template name=\"t\"><xsl:with-param name=\"n\" select=\"$n - 1\"/>"
                 "<xsl:with-param name=\"id\" select=\"$id * 2\"/></xsl:call-template>"
                 "<xsl:call-template name=\"t\"><xsl:with-param name=\"n\" select=\"$n - 1\"/>"
                 "<xsl:with-param name=\"id\" select=\"$id * 2 + 1\"/></xsl:call-template>"
                 "</xsl:when><xsl:otherwise>" + leaf + "</xsl:otherwise></xsl:choose></xsl:template>");
}

// AddressSanitizer keeps freed memory in quarantine and adds shadow memory and red zones:
// peaks measured under it say nothing about the program as shipped.
#if defined(__SANITIZE_ADDRESS__)
#define QX_MEMORY_IS_INSTRUMENTED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QX_MEMORY_IS_INSTRUMENTED 1
#endif
#endif

// Each case records its expected answer, and the loop holds every answer to the same bound formula
// whether the input was refused, failed or loaded.
TEST(XmlMemory, HostileInputsStayWithinASmallMultipleOfTheirSize)
{
#ifdef QX_MEMORY_IS_INSTRUMENTED
    GTEST_SKIP() << "memory peaks are not measured in an AddressSanitizer build";
#endif
    constexpr qint64 kMegabyte = 1024 * 1024;
    qx::test::TempDir dir;
    // A minimal source document for the transformation cases; the sheets below never look at its
    // content.
    const QString report = dir.write(QStringLiteral("report.xml"),
                                     "<QX_VerifyReport><QX_ReportLinks><QX_Link><Link_Name>a</Link_Name></QX_Link>"
                                     "</QX_ReportLinks></QX_VerifyReport>");
    // resize() extends the file without writing data, so it can reach 3 GiB without that much disk
    // space. The braces close the file before any probe opens it.
    const QString sparse = dir.file(QStringLiteral("sparse.xml"));
    {
        QFile file(sparse);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(3 * 1024 * kMegabyte));
    }
    // Each of l1 to l9 refers ten times to the entity before it, so l9 would expand to 10^9 copies
    // of "lol". The expected refusal names l1, the first value that refers to another entity.
    QByteArray laughs = "<!DOCTYPE l [<!ENTITY l0 \"lol\">";
    for (int i = 1; i < 10; ++i)
        laughs += "<!ENTITY l" + QByteArray::number(i) + " \"" + ("&l" + QByteArray::number(i - 1) + ";").repeated(10)
            + "\">";
    laughs += "]><l>&l9;</l>";
    // One book record of a favourites file, with the indentation that follows it; about 4 MB of
    // these make a large but well-formed file.
    const QByteArray entry =
        "<Book><Book_Name>Administration Guide</Book_Name><Book_File>b1.xml</Book_File>"
        "<Book_Acro>AG</Book_Acro></Book>\n    ";

    struct Case {
        const char* name;
        QStringList arguments;  // {"load", file} or {"transform", source, sheet}
        // Compared with startsWith, so the rest of the probe's message may vary.
        const char* outcome;    // how the probe's answer begins
    };
    // Writes the content into the temporary folder and gives back its path, ready to be used as a
    // probe argument.
    auto file = [&](const char* name, const QByteArray& content) {
        return dir.write(QString::fromUtf8(name), content);
    };
    const std::vector<Case> cases{
        {"attribute default copied onto 100,000 elements",
         {"load",
          file("defaults.xml",
               "<!DOCTYPE Book_Master [<!ATTLIST Heading xmlns:p CDATA \"urn:" + QByteArray(4000, 'p')
                   + "\">]><Book_Master>" + repeated("<Heading/>", 900000) + "</Book_Master>")},
         "refused: declaration not allowed"},
        {"billion laughs", {"load", file("laughs.xml", laughs)}, "refused: entity \"l1\" not allowed"},
        {"a long entity referenced 10,000 times",
         {"load",
          file("quadratic.xml",
               "<!DOCTYPE r [<!ENTITY a \"" + QByteArray(100000, 'a') + "\">]><r>" + repeated("&a;", 30000) + "</r>")},
         "refused: entity \"a\" not allowed: its value is longer"},
        {"a short entity referenced 400,000 times",
         {"load",
          file("dense-entity.xml",
               "<!DOCTYPE r [<!ENTITY a \"" + QByteArray(256, 'a') + "\">]><r>" + repeated("&a;", 1200000) + "</r>")},
         "refused: entity \"a\" not allowed: its references expand"},
        {"a sparse file of 3 GiB", {"load", sparse}, "refused: the file is larger than 64 MB"},
        {"4 MB of empty elements",
         {"load", file("empty-elements.xml", "<r>" + repeated("<a/>", 4 * kMegabyte) + "</r>")},
         "refused: the document needs more than"},
        {"4 MB of &nbsp; in one paragraph",
         {"load",
          file("nbsp.xml", "<!DOCTYPE r [<!ENTITY nbsp \"&#160;\">]><r>" + repeated("&nbsp;", 4 * kMegabyte) + "</r>")},
         "loaded"},
        {"8 MB of text",
         {"load", file("text.xml", "<r>" + repeated("<p>" + QByteArray(1000, 't') + "</p>", 8 * kMegabyte) + "</r>")},
         "loaded"},
        {"a favourites file of 4 MB",
         {"load",
          file("QX_TOC.xml",
               "<QX_Master>\n  <QX_Books>\n    " + repeated(entry, 4 * kMegabyte) + "</QX_Books>\n</QX_Master>\n")},
         "loaded"},
        {"a sheet doubling a string 40 times",
         {"transform", report,
          file(
              "doubling.xsl",
              sheet(
                  "<xsl:template match=\"/\"><r><xsl:call-template name=\"d\"><xsl:with-param name=\"s\" select=\"'ab'\"/>"
                  "<xsl:with-param name=\"n\" select=\"40\"/></xsl:call-template></r></xsl:template>"
                  "<xsl:template name=\"d\"><xsl:param name=\"s\"/><xsl:param name=\"n\"/><xsl:choose>"
                  "<xsl:when test=\"$n &gt; 0\"><xsl:call-template name=\"d\"><xsl:with-param name=\"s\" "
                  "select=\"concat($s, $s)\"/><xsl:with-param name=\"n\" select=\"$n - 1\"/></xsl:call-template>"
                  "</xsl:when><xsl:otherwise><xsl:value-of select=\"$s\"/></xsl:otherwise></xsl:choose></xsl:template>"))},
         "failed: Invalid procedure call or argument: the transformation needs more than 64 MB"},
        {"a sheet writing 16 million elements",
         {"transform", report, file("flood.xsl", binaryRecursion(24, "<p class=\"x\"/>"))},
         "failed: Invalid procedure call or argument: the transformation needs more than 64 MB"},
        {"a sheet emitting 262,144 messages, then failing",
         {"transform", report,
          file("chatty.xsl",
               binaryRecursion(18, "<xsl:message>message <xsl:value-of select=\"$id\"/></xsl:message>",
                               "<xsl:message terminate=\"yes\">giving up</xsl:message>"))},
         "failed: Invalid procedure call or argument: message 0"},
    };

    // The probe's peak with a trivial document: its own code and libraries, which every case pays
    // as well.
    const Probe baseline = runProbe({QStringLiteral("baseline")});
    ASSERT_GT(baseline.peakKilobytes, 0);
    std::cout << "| input | size | outcome | peak over baseline | bound |\n|---|---|---|---|---|\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qint64 size = 0;
        // Every argument after the mode word is a file: one for "load", source and sheet for
        // "transform". Their sizes add up to the input size.
        for (const QString& argument : c.arguments.mid(1))
            size += QFileInfo(argument).size();
        const Probe probe = runProbe(c.arguments);
        // ASSERT ends the test at the first probe that timed out or crashed, so no case is judged
        // against an unset peak.
        ASSERT_GT(probe.peakKilobytes, 0) << "the probe did not finish";
        EXPECT_TRUE(probe.outcome.startsWith(QString::fromUtf8(c.outcome))) << probe.outcome.toStdString();
        // Kilobytes turned into bytes. It can come out negative when a run stays below the
        // baseline, which passes any bound.
        const qint64 over = (probe.peakKilobytes - baseline.peakKilobytes) * 1024;
        // A file over the read limit counts for what is read of it: nothing.
        const qint64 counted = size > 64 * kMegabyte ? 0 : size;
        const bool transform = c.arguments.first() == QLatin1String("transform");
        // Worked example: "4 MB of empty elements" counts 4 MB, so its bound is 24×4 + 16 + 32 =
        // 144 MB. The 3 GiB sparse file counts 0, giving 48 MB. A transformation of the tiny
        // report gives about 2×64 + 32 = 160 MB.
        const qint64 bound =
            (transform ? 2 * (24 * counted + 64 * kMegabyte) : 24 * counted + 16 * kMegabyte) + 32 * kMegabyte;
        EXPECT_LE(over, bound);
        // The outcome is cut to 70 characters to keep the table readable; sizes and peaks are
        // printed whole in KB or MB.
        std::cout << "| " << c.name << " | " << size / 1024 << " KB | " << probe.outcome.left(70).toStdString() << " | "
                  << over / kMegabyte << " MB | " << bound / kMegabyte << " MB |\n";
    }
}

}  // namespace
