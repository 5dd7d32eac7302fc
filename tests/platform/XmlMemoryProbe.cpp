// Loads or transforms one document and prints what came of it and the process's peak
// resident memory, for the memory test (and for trying a suspicious file by hand):
//
//   xml_memory_probe baseline
//   xml_memory_probe load FILE
//   xml_memory_probe transform SOURCE SHEET
//
// Output: one line "loaded", "refused: REASON" or "failed: DESCRIPTION", then
// "peak-kb N".
#include "platform/Error.h"
#include "platform/xml/Xml.h"

#include <QFile>

#include <cstdio>
#include <cstring>

#include <sys/resource.h>

namespace {

// The peak resident set of this program's own memory. getrusage's maxrss would do in a
// shell, but it keeps the high-water mark of the process that started it from before the
// exec, so under a large test program every probe would read the test's size.
long peakKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').value(0).toLong();
        }
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void say(const QString& line)
{
    std::printf("%s\n", line.simplified().toUtf8().constData());
}

bool load(qx::xml::Document& doc, const char* path)
{
    if (doc.load(QString::fromLocal8Bit(path), qx::ReadLimits{}))
        return true;
    say(doc.refusal().isEmpty() ? QStringLiteral("failed: ") + doc.parseError()
                                : QStringLiteral("refused: ") + doc.refusal());
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "baseline") == 0) {
        qx::xml::Document doc;
        doc.loadXml("<r/>");
        say(QStringLiteral("loaded"));
    } else if (argc == 3 && std::strcmp(argv[1], "load") == 0) {
        qx::xml::Document doc;
        if (load(doc, argv[2]))
            say(QStringLiteral("loaded"));
    } else if (argc == 4 && std::strcmp(argv[1], "transform") == 0) {
        qx::xml::Document source;
        qx::xml::Document sheet;
        if (load(source, argv[2]) && load(sheet, argv[3])) {
            try {
                const QByteArray page = source.transformNode(sheet);
                say(QStringLiteral("loaded: a page of %1 bytes").arg(page.size()));
            } catch (const qx::Error& e) {
                say(QStringLiteral("failed: ") + e.description());
            }
        }
    } else {
        std::fprintf(stderr, "usage: xml_memory_probe baseline | load FILE | transform SOURCE SHEET\n");
        return 2;
    }
    std::printf("peak-kb %ld\n", peakKilobytes());
    return 0;
}
