// The moved-pages benchmark's two halves:
//
//   bench_moves verify plain|moves   one verification (the suite of $QX_SUITE_CONFIG),
//                                    without or with the search for moved pages; prints
//                                    the report's path
//   bench_moves score REPORT.xml ANSWERS.tsv
//                                    how the report's moves compare with where the pages
//                                    went (bench_reorganise's answers)
#include "platform/ConsoleMessageBoxes.h"
#include "platform/xml/Xml.h"
#include "verify/CVerifyUserFav.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>

#include <cstdio>

namespace {

int verify(bool moves)
{
    qx::ConsoleMessageBoxes boxes(qx::BoxAnswer::No);
    QString errMsg;
    CVerifyUserFav engine(boxes, errMsg);
    engine.setFindsMoves(moves);
    // A failed verification returns 1 and prints nothing; on success, only the XML report's path
    // goes to standard output.
    if (!engine.VerifyUserFavorites())
        return 1;
    std::printf("%s\n", qPrintable(engine.reportPaths().xml));
    return 0;
}

int score(const QString& reportPath, const QString& answersPath)
{
    QHash<QString, QString> answers;  // old path -> new path, "-" for gone
    QFile file(answersPath);
    if (!file.open(QIODevice::ReadOnly))
        return 2;
    // Lines without exactly two tab-separated fields, such as the trailing empty line, are
    // skipped. A repeated old path keeps the last answer, since QHash::insert replaces.
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() == 2)
            answers.insert(QString::fromUtf8(fields[0]), QString::fromUtf8(fields[1]));
    }
    qx::xml::Document report;
    // An unreadable report, like an unreadable answers file, gives status 2.
    if (!report.load(reportPath, qx::ReadLimits{}))
        return 2;
    long bad = 0, unknown = 0, answerable = 0, firstRight = 0, highAnswerable = 0, high = 0, highRight = 0,
         highGone = 0, lowOffered = 0, goneOffered = 0;
    for (const qx::xml::Node& link :
         report.selectSingleNode(QStringLiteral("/QX_VerifyReport/QX_ReportLinks")).childNodes()) {
        if (link.childElement(QStringLiteral("Status")).text() != QLatin1String("Bad"))
            continue;
        ++bad;
        const QString path = link.childElement(QStringLiteral("Link_Path")).text();
        const auto answer = answers.constFind(path);
        // A bad link whose path has no answer was already missing before the reorganisation, so it
        // enters no score.
        if (answer == answers.cend()) {
            ++unknown;  // missing before the reorganisation
            continue;
        }
        const std::optional<QString> movedTo = link.attribute(QStringLiteral("moved_to"));
        const bool isHigh = link.attribute(QStringLiteral("confidence")) == QStringLiteral("high");
        // A gone page has no right answer, so it counts toward the gone figures only, never toward
        // answerable.
        const bool gone = *answer == QLatin1String("-");
        high += isHigh ? 1 : 0;
        lowOffered += movedTo && !isHigh ? 1 : 0;
        if (gone) {
            highGone += isHigh ? 1 : 0;
            goneOffered += movedTo ? 1 : 0;
            continue;
        }
        ++answerable;
        // The optional compares equal only when it holds a value equal to the answer, so a link
        // with no moved_to attribute is never right.
        const bool right = movedTo == *answer;
        firstRight += right ? 1 : 0;
        highAnswerable += isHigh ? 1 : 0;
        highRight += isHigh && right ? 1 : 0;
    }
    // An empty whole yields 100 %, so a run with no high-confidence moves reports a precision of
    // 100.00 %.
    const auto share = [](long part, long whole) {
        return whole == 0 ? 100.0 : 100.0 * static_cast<double>(part) / static_cast<double>(whole);
    };
    // The gone count is the remainder: bad links that are neither answerable nor unknown.
    std::printf("bad links %ld (answerable %ld, gone %ld, missing before %ld)\n", bad, answerable,
                bad - answerable - unknown, unknown);
    std::printf("high-confidence moves: %ld, right %ld: precision %.2f %%; for gone pages %ld\n", high, highRight,
                share(highRight, high), highGone);
    std::printf("first suggestion right: %ld of %ld answerable (%.2f %%)\n", firstRight, answerable,
                share(firstRight, answerable));
    std::printf("high confidence: %ld of %ld answerable (%.2f %%)\n", highAnswerable, answerable,
                share(highAnswerable, answerable));
    std::printf("low-confidence moves shown: %ld; moves offered for gone pages (all low): %ld\n", lowOffered,
                goneOffered);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Any mode word other than "moves" runs the plain verification.
    if (args.size() == 3 && args[1] == QLatin1String("verify"))
        return verify(args[2] == QLatin1String("moves"));
    if (args.size() == 4 && args[1] == QLatin1String("score"))
        return score(args[2], args[3]);
    std::fprintf(stderr, "usage: %s verify plain|moves | score REPORT.xml ANSWERS.tsv\n", argv[0]);
    return 2;
}
