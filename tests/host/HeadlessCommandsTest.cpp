/*
 * Runs the headless commands end to end through runCommand, each case on a fresh sample suite, and
 * captures stdout, stderr and the dialog log. Each table row gives arguments with {root} and {log}
 * placeholders, an optional prepare step that changes the suite or arranges a signal, the expected
 * exit code, the stdout lines, a stderr fragment, the logged message boxes in order and an
 * optional extra check. modGlobal state is reset before each case, and stored server settings are
 * read back through settings objects the suite factory creates. A second test runs help, version
 * and a usage error without the widget fixture.
 */
#include "HostFixture.h"

#include "control/modGlobal.h"
#include "host/CommandLine.h"
#include "host/QxAdmin.h"
#include "suite/IniSuite.h"
#include "suite/SuiteComponents.h"
#include "suite/SuiteFactory.h"
#include "support/WidgetTest.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

namespace {

using qx::host::CommandLine;
using qx::host::ExitCode;
using qx::test::CapturedConsole;
using qx::test::SampleSuite;
using qx::test::signalWhileReadingFavorites;

// One logged message box, compared field by field with the log entry. The text is matched only by
// its start, because some texts go on with counts and questions.
struct ExpectedBox {
    QString title;
    QString textStart;  // the box text begins with this
    QString icon;
    QString buttons;
    // The answer the log records, for example "no" for the yes/no report offer or "ok" for
    // single-button boxes.
    QString answer;
};

// One scenario of the table. Fields left empty are not compared, except boxes: whenever the row
// passes {log}, the logged box count must match exactly.
struct HeadlessCase {
    const char* name;
    QStringList args;  // "{root}" is the sample copy (ending with "/"), "{log}" the dialog log
    // Runs on the new sample suite before the command. Most rows leave it empty.
    std::function<void(const SampleSuite&)> prepare;
    ExitCode code;
    QStringList out;  // stdout, line by line; empty: not compared
    QString errHas;   // part of stderr; empty: not compared
    QList<ExpectedBox> boxes;
    // Assertions beyond the shared ones, given the suite, stdout and the parsed boxes.
    std::function<void(const SampleSuite&, const QString& out, const QList<QJsonObject>& boxes)> check;
};

// Reads the user server value from current-user settings through a freshly created settings
// object, so a case sees what the command stored. The cases expect "True" or "False".
QString storedUserServer()
{
    return qx::suite::createServerSettings()->vGetValueName(qx::suite::kHKeyCurrentUser, qx::suite::kCorvaneKey,
                                                            qx::suite::kUserServerValue);
}

// The current server as a fresh settings object reports it. Refused commands must leave it at the
// sample's server folder.
QString storedCurrentServer()
{
    return qx::suite::createServerSettings()->GetQXServer();
}

// The title of the application's own boxes. Their stderr lines begin with it, followed by ": ".
const QString kApp = QStringLiteral("DE_VERArivurERE");

// Check for cancelled runs: nothing on stdout, no HTML report in favorites/Verification_Report,
// and QX_TOC.xml without the reports entry.
void expectNothingFiled(const SampleSuite& s, const QString& out, const QList<QJsonObject>&)
{
    EXPECT_TRUE(out.isEmpty());
    EXPECT_TRUE(QDir(s.file(QStringLiteral("favorites/Verification_Report")))
                    .entryList({QStringLiteral("*.html")}, QDir::Files)
                    .isEmpty());
    EXPECT_FALSE(qx::test::TempDir::read(s.file(QStringLiteral("favorites/QX_TOC.xml")))
                     .contains("User Favorites Verification Reports"));
}

class HeadlessCommandsTest : public qx::test::WidgetTest {};

TEST_F(HeadlessCommandsTest, CommandsOnTheSampleSuite)
{
    // Expected stdout of server show and server default on the untouched sample. The current
    // server is the sample's server folder, the type is Full and the choice is the system default.
    const QStringList serverState = {"Current server: {root}server/", "UseType: Full",
                                     "Selected option: system default"};
    const QList<HeadlessCase> cases = {
        {"install type from the install file",
         {"install-type", "--dialog-log", "{log}"},
         {},
         ExitCode::Success,
         {"Full"},
         {},
         {},
         {}},
        {"an empty install file is reported, then an empty line",
         {"--dialog-log", "{log}", "install-type"},
         [](const SampleSuite& s) { s.dir().write(QStringLiteral("system/QXInstall.ini"), {}); },
         ExitCode::Success,
         {""},
         "ctlClientTab GetInstallType(): Error Finding the Install Type 62: ",
         {{"ctlClientTab GetInstallType()", "Error Finding the Install Type 62: ", "information", "ok", "ok"}},
         {}},
        {"server show on a first run",
         {"server", "show", "--dialog-log", "{log}"},
         {},
         ExitCode::Success,
         serverState,
         {},
         {},
         [](const SampleSuite&, const QString&, const QList<QJsonObject>&) {
             // On a first run, show stores "False" for the user server.
             EXPECT_EQ(storedUserServer(), QStringLiteral("False"));
         }},
        {"server default", {"server", "default"}, {}, ExitCode::Success, serverState, {}, {}, {}},
        // The display swallows its error (a first run cannot store "User Server"): the
        // command says which file and why, and prints no blank settings.
        {"server show with a configuration that cannot be written",
         {"server", "show", "--dialog-log", "{log}"},
         [](const SampleSuite& s) {
             // A file named blocker stands where the settings folder would be, so nothing can be
             // created below it.
             s.dir().write(QStringLiteral("blocker"), "a file where a folder should be");
             // Switches the suite factory to INI settings at a path inside that file, so storing
             // the configuration fails.
             qx::suite::factory() = qx::suite::iniSuiteFactory(s.file(QStringLiteral("blocker/Corvane.ini")));
         },
         ExitCode::NotDone,
         {},
         "blocker/Corvane.ini cannot be written: Permission denied (error 70",
         {},
         [](const SampleSuite&, const QString& out, const QList<QJsonObject>&) { EXPECT_TRUE(out.isEmpty()); }},
        {"server cd finds the CD image",
         {"server", "cd", "--dialog-log", "{log}"},
         {},
         ExitCode::Success,
         {"Current server: D:\\Corvane\\QX_Server\\", "UseType: CD", "Selected option: CD-ROM"},
         {},
         {},
         [](const SampleSuite&, const QString&, const QList<QJsonObject>&) {
             // Choosing the CD stores "True" for the user server.
             EXPECT_EQ(storedUserServer(), QStringLiteral("True"));
         }},
        {"server cd without a CD is refused",
         {"--dialog-log", "{log}", "server", "cd"},
         [](const SampleSuite& s) { QDir(s.file(QStringLiteral("cd"))).removeRecursively(); },
         ExitCode::NotDone,
         {},
         "no Corvane CD found",
         {{kApp, "Invalid CD - Insert Corvane CD in CD-drive", "information", "ok", "ok"}},
         [](const SampleSuite& s, const QString&, const QList<QJsonObject>&) {
             // The refused cd leaves the current server where the sample had it.
             EXPECT_EQ(storedCurrentServer(), s.root() + QStringLiteral("server/"));
         }},
        {"server use stores the parent of a Docs folder",
         {"server", "use", "{root}server/Docs"},
         {},
         ExitCode::Success,
         {"Current server: {root}server/", "UseType: Client", "Selected option: user preferred"},
         {},
         {},
         [](const SampleSuite&, const QString&, const QList<QJsonObject>&) {
             // Choosing a folder the user named also stores "True".
             EXPECT_EQ(storedUserServer(), QStringLiteral("True"));
         }},
        {"server use stores the parent of a docs folder in another letter case",
         {"server", "use", "{root}server/docs"},
         [](const SampleSuite& s) {
             // Renames Docs to docs, so the parent must still be found when the name differs only
             // in letter case.
             ASSERT_TRUE(QDir().rename(s.file(QStringLiteral("server/Docs")), s.file(QStringLiteral("server/docs"))));
         },
         ExitCode::Success,
         {"Current server: {root}server/", "UseType: Client", "Selected option: user preferred"},
         {},
         {},
         {}},
        {"server use a folder without the marker is refused",
         {"server", "use", "{root}favorites", "--dialog-log", "{log}"},
         {},
         ExitCode::NotDone,
         {},
         "not a valid server location",
         {},
         [](const SampleSuite& s, const QString&, const QList<QJsonObject>&) {
             // A refused folder changes neither the current server nor the user server flag.
             EXPECT_EQ(storedCurrentServer(), s.root() + QStringLiteral("server/"));
             EXPECT_EQ(storedUserServer(), QStringLiteral("False"));
         }},
        {"server use a missing folder is refused",
         {"server", "use", "{root}nowhere"},
         {},
         ExitCode::NotDone,
         {},
         "not a valid server location",
         {},
         {}},
        {"verify produces, files and offers the report",
         {"verify", "--dialog-log", "{log}"},
         {},
         ExitCode::Success,
         {},
         {},
         {{"User Favorites Verification", " User Favorite Verification Report is generated\r\n\r\n", "none", "yesno",
           "no"}},
         [](const SampleSuite& s, const QString& out, const QList<QJsonObject>& boxes) {
             // stdout holds only the filed report's path, which must be an existing HTML file
             // under favorites/Verification_Report.
             const QString report = out.trimmed();
             EXPECT_TRUE(report.startsWith(s.root() + QStringLiteral("favorites/Verification_Report/")))
                 << qPrintable(report);
             EXPECT_TRUE(report.endsWith(QLatin1String(".html")));
             EXPECT_TRUE(QFileInfo(report).isFile());
             ASSERT_FALSE(boxes.isEmpty());
             // The first box reports 4 bad links for the sample and asks whether to view the
             // report. The log records the answer "no".
             EXPECT_TRUE(boxes.first()
                             .value(QLatin1String("text"))
                             .toString()
                             .contains(QLatin1String(
                                 "Number of bad links found:4\r\n\r\nDo you want to view the report now?")));
             // Filing the report adds the reports entry to the favourites' QX_TOC.xml.
             EXPECT_TRUE(qx::test::TempDir::read(s.file(QStringLiteral("favorites/QX_TOC.xml")))
                             .contains("User Favorites Verification Reports"));
         }},
        {"verify without favourites ends terminated",
         {"--dialog-log", "{log}", "verify", "--view=yes"},
         [](const SampleSuite& s) { QFile::remove(s.file(QStringLiteral("favorites/QX_TOC.xml"))); },
         ExitCode::NotDone,
         {},
         "DE_VERArivurERE: Verification Terminated.",
         {{kApp, "Currently there are no user favorites available to verify. ", "exclamation", "ok", "ok"},
          {kApp, "Verification Terminated.", "information", "ok", "ok"}},
         [](const SampleSuite&, const QString& out, const QList<QJsonObject>&) { EXPECT_TRUE(out.isEmpty()); }},
        // Ctrl+C or SIGTERM while the engine reads the favourites: the run stops at its
        // first entry as after Cancel verification, and nothing is filed.
        {"SIGINT during a run cancels it",
         {"verify", "--dialog-log", "{log}"},
         [](const SampleSuite&) { signalWhileReadingFavorites(SIGINT); },
         ExitCode::NotDone,
         {},
         "DE_VERArivurERE: Verification Terminated.",
         {{kApp, "Verification process cancelled.", "information", "ok", "ok"},
          {kApp, "Verification Terminated.", "information", "ok", "ok"}},
         expectNothingFiled},
        {"SIGTERM during a run cancels it",
         {"--dialog-log", "{log}", "verify", "--view=yes"},
         [](const SampleSuite&) { signalWhileReadingFavorites(SIGTERM); },
         ExitCode::NotDone,
         {},
         "DE_VERArivurERE: Verification Terminated.",
         {{kApp, "Verification process cancelled.", "information", "ok", "ok"},
          {kApp, "Verification Terminated.", "information", "ok", "ok"}},
         expectNothingFiled},
        {"a dialog log that cannot be written stops the run first",
         {"install-type", "--dialog-log", "{root}no/such/folder/log.jsonl"},
         {},
         ExitCode::LogNotWritable,
         {},
         "cannot write the dialog log",
         {},
         {}},
    };

    // Each case runs in isolation. Its fresh suite, log path and console are all made inside the
    // loop.
    for (const HeadlessCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears global module state left by the previous case before the new suite is made.
        resetModGlobal();
        SampleSuite suite;
        if (c.prepare)
            c.prepare(suite);
        // The log sits inside the case's own sample.
        const QString log = suite.file(QStringLiteral("boxes.jsonl"));
        QStringList args{QStringLiteral("qx-admin")};
        // Each argument is copied because replace changes the string in place. {root} and {log}
        // are filled in textually before parsing.
        for (QString a : c.args)
            args << a.replace(QLatin1String("{root}"), suite.root()).replace(QLatin1String("{log}"), log);

        CapturedConsole console;
        const ExitCode code = qx::host::runCommand(CommandLine::parse(args), console.console());
        const QString out = console.out();
        const QString err = console.err();
        EXPECT_EQ(code, c.code) << "stderr: " << err.toStdString();

        // Expected stdout is the lines joined with "\n", plus a final "\n". The empty-install-file
        // row's single empty line therefore expects exactly "\n".
        if (!c.out.isEmpty()) {
            QStringList expected;
            for (QString line : c.out)
                expected << line.replace(QLatin1String("{root}"), suite.root());
            EXPECT_EQ(out, expected.join(QLatin1Char('\n')) + QLatin1Char('\n'));
        }
        if (!c.errHas.isEmpty()) {
            EXPECT_TRUE(err.contains(c.errHas)) << err.toStdString();
        }

        const QList<QJsonObject> boxes = qx::test::readDialogLog(log);
        // Boxes are checked only when a row passes {log}. The row whose log path cannot be written
        // is skipped here, and a row expecting no boxes asserts that none were logged.
        if (c.args.contains(QStringLiteral("{log}"))) {
            ASSERT_EQ(boxes.size(), c.boxes.size()) << err.toStdString();
            for (qsizetype i = 0; i < boxes.size(); ++i) {
                const QJsonObject& box = boxes.at(i);
                const ExpectedBox& want = c.boxes.at(i);
                EXPECT_EQ(box.value(QLatin1String("title")).toString(), want.title);
                EXPECT_TRUE(box.value(QLatin1String("text")).toString().startsWith(want.textStart))
                    << box.value(QLatin1String("text")).toString().toStdString();
                EXPECT_EQ(box.value(QLatin1String("icon")).toString(), want.icon);
                EXPECT_EQ(box.value(QLatin1String("buttons")).toString(), want.buttons);
                EXPECT_EQ(box.value(QLatin1String("answer")).toString(), want.answer);
                // Every box is on the console too, as "title: text".
                EXPECT_TRUE(err.contains(want.title + QStringLiteral(": ") + want.textStart));
            }
        }
        // Runs last, with the boxes already parsed from the log.
        if (c.check)
            c.check(suite, out, boxes);
    }
}

// Help and version write to stdout with Success. A misspelt command writes its reason to stderr
// with UsageError.
TEST(HostUsage, HelpVersionAndUsageErrorsNeedNoApplicationWindow)
{
    struct Case {
        QStringList args;
        ExitCode code;
        const char* outHas;
        const char* errHas;
    };
    const QList<Case> cases = {
        {{"--help"}, ExitCode::Success, "Usage: qx-admin", ""},
        {{"--version"}, ExitCode::Success, "qx-admin ", ""},
        {{"serve", "show"}, ExitCode::UsageError, "", "qx-admin: unknown command \"serve\""},
    };
    // Each case gets its own console. An empty fragment places no demand on that stream.
    for (const Case& c : cases) {
        CapturedConsole console;
        EXPECT_EQ(qx::host::runCommand(CommandLine::parse(QStringList{QStringLiteral("qx-admin")} + c.args),
                                       console.console()),
                  c.code);
        EXPECT_TRUE(console.out().contains(QLatin1String(c.outHas))) << console.out().toStdString();
        EXPECT_TRUE(console.err().contains(QLatin1String(c.errHas))) << console.err().toStdString();
    }
}

}  // namespace
