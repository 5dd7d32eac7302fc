/*
 * Checks CommandLine::parse on argument lists that begin with the program name, as argv does.
 * Table-driven tests feed each list to parse and compare what the accessors return: command,
 * folder, view, dialogLog, smokeTest, json, the metrics and fleet-report options, isHeadless and
 * the Qt argument lists. An accepted list must report ok() with the expected values. A refused
 * list must report not ok() with an error text that contains a given phrase. Each row runs under a
 * SCOPED_TRACE of its joined arguments, so a failure names its input.
 */
#include "host/CommandLine.h"

#include <gtest/gtest.h>

namespace {

using qx::host::CommandLine;
using Command = CommandLine::Command;

// One row of expected parse results. The tables fill it by aggregate initialisation in field
// order, so rows that leave json off get its default of false.
struct ParseCase {
    QStringList args;  // after the program name
    Command command;
    QString folder;
    // Expected view(). The rows show that --view=yes and "--view yes" give true, while --view=no
    // or no option gives false.
    bool view;
    // Expected dialog log path. It is empty when --dialog-log is not given.
    QString dialogLog;
    bool smokeTest;
    bool json = false;
};

// Options may stand before or after the command word, in either the --opt=value or the "--opt
// value" form. "--help" after a command still yields Help.
TEST(CommandLine, UnderstandsEveryCommandWithItsOptionsAnywhere)
{
    // The path is only compared as text in this test.
    const QString log = QStringLiteral("/tmp/boxes.jsonl");
    const QList<ParseCase> cases = {
        {{}, Command::Window, {}, false, {}, false},
        {{"--smoke-test"}, Command::Window, {}, false, {}, true},
        {{"--dialog-log", log}, Command::Window, {}, false, log, false},
        {{"--help"}, Command::Help, {}, false, {}, false},
        {{"-h"}, Command::Help, {}, false, {}, false},
        {{"verify", "--help"}, Command::Help, {}, false, {}, false},
        {{"--version"}, Command::Version, {}, false, {}, false},
        {{"verify"}, Command::Verify, {}, false, {}, false},
        {{"verify", "--view=yes"}, Command::Verify, {}, true, {}, false},
        {{"--view=no", "verify"}, Command::Verify, {}, false, {}, false},
        {{"verify", "--view", "yes", "--dialog-log", log}, Command::Verify, {}, true, log, false},
        {{"verify", "--json"}, Command::Verify, {}, false, {}, false, true},
        {{"--json", "--view=yes", "verify"}, Command::Verify, {}, true, {}, false, true},
        {{"--dialog-log=" + log, "install-type"}, Command::InstallType, {}, false, log, false},
        {{"install-type", "--dialog-log", log}, Command::InstallType, {}, false, log, false},
        {{"server", "show"}, Command::ServerShow, {}, false, {}, false},
        {{"server", "--dialog-log", log, "default"}, Command::ServerDefault, {}, false, log, false},
        {{"server", "cd"}, Command::ServerCd, {}, false, {}, false},
        {{"server", "use", "/srv/My Server/Docs"}, Command::ServerUse, "/srv/My Server/Docs", false, {}, false},
        {{"--dialog-log", log, "server", "use", "rel/dir"}, Command::ServerUse, "rel/dir", false, log, false},
    };
    // Every row is parsed and checked in full. The first failed assertion in a row does not hide
    // the other fields, because EXPECT continues.
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        // Each row gets "qx-admin" in front, so the rows hold only what follows the program name.
        const CommandLine line = CommandLine::parse(QStringList{QStringLiteral("qx-admin")} + c.args);
        // A refused row ends the whole test here, since the other accessors mean nothing for a
        // failed parse. The parser's error is printed with it.
        ASSERT_TRUE(line.ok()) << line.error().toStdString();
        EXPECT_EQ(line.command(), c.command);
        EXPECT_EQ(line.folder(), c.folder);
        EXPECT_EQ(line.view(), c.view);
        EXPECT_EQ(line.dialogLog(), c.dialogLog);
        EXPECT_EQ(line.smokeTest(), c.smokeTest);
        EXPECT_EQ(line.json(), c.json);
    }
}

// Each refusal must carry a reason. The test only checks that the error contains the given phrase,
// so the wording around it may change.
TEST(CommandLine, RefusesWhatItDoesNotUnderstandWithAReason)
{
    struct BadCase {
        QStringList args;
        const char* reason;  // part of the error text
    };
    // The rows cover a misspelt command, missing or surplus positional arguments, options given to
    // a command they do not belong to, an empty value after "=", and bad --stale-days values such
    // as -1 or "week".
    const QList<BadCase> cases = {
        {{"verfy"}, "unknown command"},
        {{"server"}, "needs show"},
        {{"server", "list"}, "unknown server command"},
        {{"server", "use"}, "needs a FOLDER"},
        {{"server", "use", "a", "b"}, "unexpected arguments"},
        {{"server", "show", "extra"}, "unexpected arguments"},
        {{"verify", "now"}, "unexpected arguments"},
        {{"verify", "--view=maybe"}, "yes or no"},
        {{"install-type", "--view=yes"}, "belongs to the verify command"},
        {{"server", "show", "--json"}, "belongs to the verify command"},
        {{"verify", "--smoke-test"}, "belongs to the window"},
        {{"verify", "--dialog-log"}, "Missing value"},
        {{"--dialog-log="}, "needs a FILE"},
        {{"--frobnicate"}, "Unknown option"},
        {{"server", "show", "--metrics", "/tmp/m.prom"}, "belongs to the verify command"},
        {{"verify", "--metrics="}, "needs a FILE"},
        {{"fleet-report"}, "needs a FOLDER"},
        {{"fleet-report", "a", "b"}, "unexpected arguments"},
        {{"verify", "--html", "f.html"}, "belongs to the fleet-report command"},
        {{"verify", "--stale-days", "3"}, "belongs to the fleet-report command"},
        {{"fleet-report", "s", "--junit="}, "needs a FILE"},
        {{"fleet-report", "s", "--stale-days", "-1"}, "whole number of days"},
        {{"fleet-report", "s", "--stale-days", "week"}, "whole number of days"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const CommandLine line = CommandLine::parse(QStringList{QStringLiteral("qx-admin")} + c.args);
        EXPECT_FALSE(line.ok());
        EXPECT_TRUE(line.error().contains(QLatin1String(c.reason))) << line.error().toStdString();
    }
}

// Covers options that only some commands take: --metrics for verify, and --html, --junit,
// --stale-days and --json for fleet-report. The plain run shows their defaults.
TEST(CommandLine, ReadsTheMetricsFileAndTheFleetReportsOptions)
{
    const CommandLine verify = CommandLine::parse(
        {QStringLiteral("qx-admin"), QStringLiteral("--metrics"), QStringLiteral("/m.prom"), QStringLiteral("verify")});
    ASSERT_TRUE(verify.ok()) << verify.error().toStdString();
    EXPECT_EQ(verify.metricsFile(), QStringLiteral("/m.prom"));

    const CommandLine plain =
        CommandLine::parse({QStringLiteral("qx-admin"), QStringLiteral("fleet-report"), QStringLiteral("s")});
    ASSERT_TRUE(plain.ok()) << plain.error().toStdString();
    EXPECT_EQ(plain.command(), Command::FleetReport);
    EXPECT_EQ(plain.folder(), QStringLiteral("s"));
    EXPECT_FALSE(plain.json());
    EXPECT_EQ(plain.htmlFile(), QString());
    EXPECT_EQ(plain.junitFile(), QString());
    // Without --stale-days the expected default is 8 days.
    EXPECT_EQ(plain.staleDays(), 8);

    // The options mix both forms and sit on both sides of "summaries", which must still be taken
    // as the folder.
    const CommandLine all =
        CommandLine::parse({QStringLiteral("qx-admin"), QStringLiteral("--json"), QStringLiteral("fleet-report"),
                            QStringLiteral("--html=i.html"), QStringLiteral("summaries"), QStringLiteral("--junit"),
                            QStringLiteral("f.xml"), QStringLiteral("--stale-days=0")});
    ASSERT_TRUE(all.ok()) << all.error().toStdString();
    EXPECT_EQ(all.folder(), QStringLiteral("summaries"));
    EXPECT_TRUE(all.json());
    EXPECT_EQ(all.htmlFile(), QStringLiteral("i.html"));
    EXPECT_EQ(all.junitFile(), QStringLiteral("f.xml"));
    // 0 is accepted, unlike the -1 refused in the previous test.
    EXPECT_EQ(all.staleDays(), 0);
}

// Only the bare window run and help are expected to be non-headless. Every command word here must
// report isHeadless().
TEST(CommandLine, HeadlessAreTheCommandsThatNeedNoWindow)
{
    const QList<QPair<QStringList, bool>> cases = {
        {{}, false},
        {{"--help"}, false},
        {{"verify"}, true},
        {{"install-type"}, true},
        {{"server", "show"}, true},
        {{"server", "use", "/x"}, true},
        {{"fleet-report", "/x"}, true},
    };
    // Each pair holds the arguments after the program name and the expected isHeadless(). The
    // arguments are printed on a mismatch.
    for (const auto& [args, headless] : cases)
        EXPECT_EQ(CommandLine::parse(QStringList{QStringLiteral("qx-admin")} + args).isHeadless(), headless)
            << args.join(QLatin1Char(' ')).toStdString();
}

// Qt's own options are set aside for QApplication wherever they stand, with their values;
// what is left is read as without them.
TEST(CommandLine, SetsQtsOwnOptionsAsideForQApplication)
{
    // One row: the input, the command and folder it must yield, and the two Qt lists expected from
    // it.
    struct QtCase {
        QStringList args;
        Command command;
        QString folder;
        QStringList qt;                // for QApplication, as given
        QStringList qtWithoutDisplay;  // what a headless command passes on
    };
    // Both the -opt and --opt spellings count, with the value either as the next argument or after
    // "=". Only -platform and -display, with their values, are dropped from the headless list,
    // while -style, -stylesheet and -reverse stay. After "--", "-style" is read as the folder.
    const QList<QtCase> cases = {
        {{"-style", "Fusion"}, Command::Window, {}, {"-style", "Fusion"}, {"-style", "Fusion"}},
        {{"-style=Fusion", "verify"}, Command::Verify, {}, {"-style=Fusion"}, {"-style=Fusion"}},
        {{"--style", "Windows", "server", "use", "/x"},
         Command::ServerUse,
         "/x",
         {"--style", "Windows"},
         {"--style", "Windows"}},
        {{"-platform", "offscreen", "verify"}, Command::Verify, {}, {"-platform", "offscreen"}, {}},
        {{"install-type", "-display", ":1", "-reverse"},
         Command::InstallType,
         {},
         {"-display", ":1", "-reverse"},
         {"-reverse"}},
        {{"-stylesheet", "look.qss", "--smoke-test", "-platform", "xcb"},
         Command::Window,
         {},
         {"-stylesheet", "look.qss", "-platform", "xcb"},
         {"-stylesheet", "look.qss"}},
        {{"server", "use", "--", "-style"}, Command::ServerUse, "-style", {}, {}},
    };
    for (const QtCase& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const CommandLine line = CommandLine::parse(QStringList{QStringLiteral("qx-admin")} + c.args);
        ASSERT_TRUE(line.ok()) << line.error().toStdString();
        EXPECT_EQ(line.command(), c.command);
        EXPECT_EQ(line.folder(), c.folder);
        EXPECT_EQ(line.qtArguments(), c.qt);
        EXPECT_EQ(line.qtArgumentsWithoutDisplay(), c.qtWithoutDisplay);
    }

    // qtOption takes the option's name without dashes. An option that was never given yields an
    // empty string.
    const CommandLine twice = CommandLine::parse({"qx-admin", "-platform", "xcb", "--platform", "offscreen"});
    EXPECT_EQ(twice.qtOption(QStringLiteral("platform")), QStringLiteral("offscreen"));  // the last, as Qt
    EXPECT_TRUE(twice.qtOption(QStringLiteral("display")).isEmpty());

    // Qt reads -platform=NAME as no option of its own: neither does the program.
    for (const QStringList& bad : QList<QStringList>{{"-style"}, {"-platform=offscreen"}}) {
        // A Qt option that needs a value but is given none, and -platform written with "=", both
        // make parse fail.
        const CommandLine line = CommandLine::parse(QStringList{QStringLiteral("qx-admin")} + bad);
        EXPECT_FALSE(line.ok()) << bad.join(QLatin1Char(' ')).toStdString();
    }
}

}  // namespace
