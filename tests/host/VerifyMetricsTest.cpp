// `qx-admin verify --metrics FILE`: the run's figures in the Prometheus text format,
// from the run's own summary, replacing the file whole.
#include "HostFixture.h"

#include "control/modGlobal.h"
#include "host/CommandLine.h"
#include "host/QxAdmin.h"
#include "host/VerifyMetrics.h"
#include "support/WidgetTest.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using qx::host::CommandLine;
using qx::host::ExitCode;
using qx::host::VerifyMetrics;
using qx::test::CapturedConsole;
using qx::test::SampleSuite;

QJsonObject summaryOf(const char* json)
{
    // Text that is not a JSON object gives an empty object here.
    return QJsonDocument::fromJson(json).object();
}

TEST(VerifyMetrics, TheTextGivesEveryFigureWithItsHelpTypeAndUser)
{
    // The duration, in seconds, is passed apart from the summary, and expected is the whole text
    // the metrics give.
    struct Case {
        const char* name;
        const char* summary;
        double duration;
        QString expected;
    };
    // Every metric keeps its HELP and TYPE lines in every case. Each of %1 to %5 holds that
    // metric's sample lines, or nothing when the metric is left out.
    const QString help = QStringLiteral(
        "# HELP qx_verify_targets Targets (books, headings, links) tested by the last verification of the "
        "favourites.\n# TYPE qx_verify_targets gauge\n%1"
        "# HELP qx_verify_bad_links Bad links found by the last verification of the favourites.\n"
        "# TYPE qx_verify_bad_links gauge\n%2"
        "# HELP qx_verify_last_run_timestamp_seconds When the last verification of the favourites finished, in "
        "seconds since the epoch.\n# TYPE qx_verify_last_run_timestamp_seconds gauge\n%3"
        "# HELP qx_verify_duration_seconds How long the last verification of the favourites took, in seconds.\n"
        "# TYPE qx_verify_duration_seconds gauge\n%4"
        "# HELP qx_verify_report_produced Whether the last verification of the favourites produced its report (1) "
        "or not (0).\n# TYPE qx_verify_report_produced gauge\n%5");
    // The duration 1.23456 is written as 1.235, and 0.5, 2 and 1 keep no trailing zeros. The
    // timestamp is the finished time as whole seconds since the epoch. Counts are left out both
    // for a terminated outcome and for null counts, but report_produced follows the outcome alone:
    // 0 when terminated, 1 when produced with null counts. Bad links that carry verdicts give one
    // sample per verdict, with the count of links having it.
    const QList<Case> cases = {
        {"a report with bad links",
         R"({"outcome":"produced","targets":13,"bad":2,"bad_links":[{"path":"/a"},{"path":"/b"}],
             "finished":"2026-12-01T10:00:00Z","user":"ann"})",
         1.23456,
         help.arg(QStringLiteral("qx_verify_targets{user=\"ann\"} 13\n"),
                  QStringLiteral("qx_verify_bad_links{user=\"ann\"} 2\n"),
                  QStringLiteral("qx_verify_last_run_timestamp_seconds{user=\"ann\"} 1796119200\n"),
                  QStringLiteral("qx_verify_duration_seconds{user=\"ann\"} 1.235\n"),
                  QStringLiteral("qx_verify_report_produced{user=\"ann\"} 1\n"))},
        // A clean run still says 0, so that an alert on bad links clears.
        {"a clean report, a user name to escape",
         R"({"outcome":"produced","targets":4,"bad":0,"bad_links":[],"finished":"2026-12-01T10:00:00Z",
             "user":"O\"Neil \\ Jr\n"})",
         0.5,
         help.arg(QStringLiteral("qx_verify_targets{user=\"O\\\"Neil \\\\ Jr\\n\"} 4\n"),
                  QStringLiteral("qx_verify_bad_links{user=\"O\\\"Neil \\\\ Jr\\n\"} 0\n"),
                  QStringLiteral("qx_verify_last_run_timestamp_seconds{user=\"O\\\"Neil \\\\ Jr\\n\"} 1796119200\n"),
                  QStringLiteral("qx_verify_duration_seconds{user=\"O\\\"Neil \\\\ Jr\\n\"} 0.5\n"),
                  QStringLiteral("qx_verify_report_produced{user=\"O\\\"Neil \\\\ Jr\\n\"} 1\n"))},
        // No report: nothing was counted, and zeros would read as a clean run.
        {"no report",
         R"({"outcome":"terminated","targets":0,"bad":0,"bad_links":[],"finished":"2026-12-01T10:00:00Z",
             "user":"ann"})",
         2,
         help.arg(QString(), QString(),
                  QStringLiteral("qx_verify_last_run_timestamp_seconds{user=\"ann\"} 1796119200\n"),
                  QStringLiteral("qx_verify_duration_seconds{user=\"ann\"} 2\n"),
                  QStringLiteral("qx_verify_report_produced{user=\"ann\"} 0\n"))},
        {"a report that could not be read back",
         R"({"outcome":"produced","targets":null,"bad":null,"bad_links":null,"finished":"2026-12-01T10:00:00Z",
             "user":"ann"})",
         2,
         help.arg(QString(), QString(),
                  QStringLiteral("qx_verify_last_run_timestamp_seconds{user=\"ann\"} 1796119200\n"),
                  QStringLiteral("qx_verify_duration_seconds{user=\"ann\"} 2\n"),
                  QStringLiteral("qx_verify_report_produced{user=\"ann\"} 1\n"))},
        // Bad links that carry a verdict count by it.
        {"bad links by verdict",
         R"({"outcome":"produced","targets":9,"bad":3,"bad_links":[{"verdict":"missing"},{"verdict":"moved"},
             {"verdict":"missing"}],"finished":"2026-12-01T10:00:00Z","user":"ann"})",
         1,
         help.arg(QStringLiteral("qx_verify_targets{user=\"ann\"} 9\n"),
                  QStringLiteral("qx_verify_bad_links{user=\"ann\",verdict=\"missing\"} 2\n"
                                 "qx_verify_bad_links{user=\"ann\",verdict=\"moved\"} 1\n"),
                  QStringLiteral("qx_verify_last_run_timestamp_seconds{user=\"ann\"} 1796119200\n"),
                  QStringLiteral("qx_verify_duration_seconds{user=\"ann\"} 1\n"),
                  QStringLiteral("qx_verify_report_produced{user=\"ann\"} 1\n"))},
    };
    for (const Case& c : cases) {
        // In the user label a quote, a backslash and a newline come out as backslash-quote, two
        // backslashes and backslash-n, as the Prometheus text format requires.
        SCOPED_TRACE(c.name);
        // text() gives UTF-8 bytes. Comparing as std::string prints both texts in full when they
        // differ.
        EXPECT_EQ(QString::fromUtf8(VerifyMetrics(summaryOf(c.summary), c.duration).text()).toStdString(),
                  c.expected.toStdString());
    }
}

class VerifyMetricsRun : public qx::test::WidgetTest {};

// The figures of a real run, from the command line or from the settings, match its
// summary; the report's path is still what the command prints without --json.
TEST_F(VerifyMetricsRun, AVerificationWritesItsFiguresWhereTheCommandLineOrTheSettingsSay)
{
    // The same run is made twice from a fresh suite, naming the metrics file once by the --metrics
    // option and once by the Monitoring/MetricsFile setting.
    for (const bool fromSettings : {false, true}) {
        SCOPED_TRACE(fromSettings ? "[Monitoring] MetricsFile" : "--metrics");
        resetModGlobal();
        SampleSuite suite;
        // The file sits in a folder of its own, made first, so its neighbours can be checked
        // afterwards.
        const QString metrics = suite.file(QStringLiteral("textfile/qx-admin.prom"));
        QDir().mkpath(QFileInfo(metrics).absolutePath());
        // Old content is put in the file first, so the check below shows the run replaced the file
        // whole instead of appending to it.
        suite.dir().write(QStringLiteral("textfile/qx-admin.prom"), "old figures\n");
        QStringList arguments{QStringLiteral("qx-admin"), QStringLiteral("verify")};
        if (fromSettings) {
            // The setting goes into the suite's settings file, and the command line then carries
            // no metrics option.
            suite.dir().write(
                QStringLiteral("Corvane.ini"),
                qx::test::sampleConfig(suite.root(), {QStringLiteral("Monitoring/MetricsFile=") + metrics}));
        } else {
            arguments << QStringLiteral("--metrics") << metrics;
        }
        CapturedConsole console;
        ASSERT_EQ(qx::host::runCommand(CommandLine::parse(arguments), console.console()), ExitCode::Success)
            << console.err().toStdString();
        // Without --json the command still prints the report's path, ending in .html.
        EXPECT_TRUE(console.out().trimmed().endsWith(QLatin1String(".html"))) << console.out().toStdString();

        const QString text = QString::fromUtf8(qx::test::TempDir::read(metrics));
        EXPECT_FALSE(text.contains(QLatin1String("old figures")));
        // The sample's favourites: 13 targets, 4 of them bad.
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("\nqx_verify_targets\\{user=\"[^\"]+\"\\} 13\n"))))
            << text.toStdString();
        // All four bad links of the sample carry the missing verdict, so they form one sample with
        // that label.
        EXPECT_TRUE(text.contains(
            QRegularExpression(QStringLiteral("\nqx_verify_bad_links\\{user=\"[^\"]+\",verdict=\"missing\"\\} 4\n"))))
            << text.toStdString();
        EXPECT_TRUE(
            text.contains(QRegularExpression(QStringLiteral("\nqx_verify_report_produced\\{user=\"[^\"]+\"\\} 1\n"))));
        // The timestamp is taken at the end of a real run, so it must lie within a minute of now.
        const auto stamp =
            QRegularExpression(QStringLiteral("\nqx_verify_last_run_timestamp_seconds\\{[^}]*\\} (\\d+)\n"))
                .match(text);
        ASSERT_TRUE(stamp.hasMatch()) << text.toStdString();
        EXPECT_LE(std::abs(stamp.captured(1).toLongLong() - QDateTime::currentSecsSinceEpoch()), 60);
        // Nothing but the file itself is left in the collector's folder.
        EXPECT_EQ(QDir(QFileInfo(metrics).absolutePath()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("qx-admin.prom")});
    }
}

// A metrics file that cannot be written is found before the run, which is then not made.
TEST_F(VerifyMetricsRun, AMetricsFileThatCannotBeWrittenStopsTheRunBeforeItStarts)
{
    resetModGlobal();
    SampleSuite suite;
    // The folder named here is never made, so the file cannot be written.
    const QString metrics = suite.file(QStringLiteral("no such folder/qx-admin.prom"));
    CapturedConsole console;
    EXPECT_EQ(qx::host::runCommand(CommandLine::parse({QStringLiteral("qx-admin"), QStringLiteral("verify"),
                                                       QStringLiteral("--json"), QStringLiteral("--metrics"), metrics}),
                                   console.console()),
              ExitCode::MetricsNotWritten);
    // The check comes before the run: there is an error naming the file, nothing on the output
    // even with --json, and no report among the favourites.
    EXPECT_TRUE(console.err().contains(QStringLiteral("qx-admin: cannot write the metrics file ") + metrics))
        << console.err().toStdString();
    EXPECT_TRUE(console.out().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(suite.file(QStringLiteral("favorites/Verification_Report"))));
}

}  // namespace
