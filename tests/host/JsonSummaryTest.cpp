// `qx-admin verify --json`: the summary says what the report of the same run says, for
// every outcome, with the exit codes of the text output.
#include "HostFixture.h"

#include "control/modGlobal.h"
#include "host/CommandLine.h"
#include "host/HeadlessCommands.h"
#include "host/JsonSummary.h"
#include "host/QxAdmin.h"
#include "platform/Error.h"
#include "suite/SuiteFactory.h"
#include "support/ScriptedMessageBoxes.h"
#include "support/SlowSheet.h"
#include "support/WidgetTest.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QMap>
#include <QRegularExpression>
#include <QSettings>
#include <QSysInfo>
#include <QTimer>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>

namespace {

using qx::host::CommandLine;
using qx::host::ExitCode;
using qx::test::CapturedConsole;
using qx::test::SampleSuite;
using qx::test::signalWhileReadingFavorites;

// The report's entries as a reader of the XML file finds them (a parser of its own, not
// the program's).
struct ReportEntries {
    // Incremented at every closing QX_Link, whatever its Status. Ok counts only a Status of
    // exactly "OK", so targets minus ok takes in the bad entries and any entry with another or an
    // empty status.
    int targets = 0;
    int ok = 0;
    QJsonArray bad;  // {location, name, path, moved_to} of each "Bad" entry, in order
    // Text of the last QX_UserName element read. It stays empty if the report has none, which the
    // first test rejects.
    QString userName;
};

// Reads the stream element by element. A QX_Link start clears the collected child texts and keeps
// that element's attributes. Link_* and Status children store their text, and the QX_Link end
// tallies the entry from what was gathered since its start.
ReportEntries readReport(const QString& path)
{
    QFile file(path);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros cannot be used in a function that
    // returns a value. A failed open is recorded, and the empty counts then fail the caller's
    // checks.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(path);
    QXmlStreamReader xml(&file);
    ReportEntries entries;
    // Child texts of the current QX_Link, keyed by element name. Clearing it at each QX_Link start
    // keeps one entry's Link_* or Status values from carrying into the next.
    QMap<QString, QString> link;
    QXmlStreamAttributes attributes;
    // Null unless the link carries moved_to. It then becomes an object whose confidence is an
    // empty string when that attribute is absent, since QXmlStreamAttributes::value returns an
    // empty view for a missing name.
    QJsonValue movedTo;  // the entry's likely new home, from its attributes
    while (!xml.atEnd()) {
        xml.readNext();
        // readElementText consumes everything up to the element's end tag, so the next readNext
        // starts after it.
        if (xml.isStartElement() && xml.name() == QLatin1String("QX_UserName")) {
            entries.userName = xml.readElementText();
        } else if (xml.isStartElement() && xml.name() == QLatin1String("QX_Link")) {
            link.clear();
            attributes = xml.attributes();
            // Reset with the attributes, so a link without moved_to never inherits the previous
            // link's new home.
            movedTo = QJsonValue::Null;
            if (attributes.hasAttribute(QLatin1String("moved_to")))
                movedTo = QJsonObject{
                    {QStringLiteral("path"), attributes.value(QLatin1String("moved_to")).toString()},
                    {QStringLiteral("confidence"), attributes.value(QLatin1String("confidence")).toString()}};
        } else if (xml.isStartElement() && xml.name() != QLatin1String("QX_Link")) {
            // Only Link_* and Status children are kept; any other element name is ignored.
            // readElementText expects text only, so a child holding elements raises a stream
            // error, which the check after the loop reports.
            const QString name = xml.name().toString();
            if (name.startsWith(QLatin1String("Link_")) || name == QLatin1String("Status"))
                link[name] = xml.readElementText();
        } else if (xml.isEndElement() && xml.name() == QLatin1String("QX_Link")) {
            // Counted at the end tag, so an unclosed QX_Link at the end of the file adds no
            // target.
            ++entries.targets;
            if (link.value(QStringLiteral("Status")) == QLatin1String("OK"))
                ++entries.ok;
            else if (link.value(QStringLiteral("Status")) == QLatin1String("Bad")) {
                // Verdict and bad_since become empty strings when their attributes are absent. New
                // is true only for the exact text "true". The summary's bad_links must therefore
                // match these defaults key for key.
                QJsonObject bad{
                    {QStringLiteral("location"), link.value(QStringLiteral("Link_Location"))},
                    {QStringLiteral("name"), link.value(QStringLiteral("Link_Name"))},
                    {QStringLiteral("path"), link.value(QStringLiteral("Link_Path"))},
                    {QStringLiteral("verdict"), attributes.value(QLatin1String("verdict")).toString()},
                    {QStringLiteral("new"), attributes.value(QLatin1String("new")) == QLatin1String("true")},
                    {QStringLiteral("bad_since"), attributes.value(QLatin1String("bad_since")).toString()}};
                // moved_to is present on every bad entry, null when absent. reason is added only
                // when the attribute exists, so a summary that wrote "reason": null would not
                // compare equal.
                bad[QStringLiteral("moved_to")] = movedTo;
                if (attributes.hasAttribute(QLatin1String("reason")))
                    bad[QStringLiteral("reason")] = attributes.value(QLatin1String("reason")).toString();
                entries.bad.append(bad);
            }
        }
    }
    // A malformed report fails here, with the entries read before the error already counted.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return entries;
}

// Standard output must be one JSON object on one line, nothing else.
QJsonObject parseSummary(const QString& out)
{
    // Exactly one newline, at the end. For example "{...}\n" passes, while "{...}\n\n" or a
    // pretty-printed object fails.
    EXPECT_TRUE(out.endsWith(QLatin1Char('\n')) && out.count(QLatin1Char('\n')) == 1) << out.toStdString();
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(out.toUtf8(), &error);
    // On a parse error the object returned below is empty, so every later field check fails as
    // well.
    EXPECT_EQ(error.error, QJsonParseError::NoError) << out.toStdString();
    EXPECT_TRUE(document.isObject());
    return document.object();
}

class JsonSummaryTest : public qx::test::WidgetTest {};

// Adds one bad link and a moved page to the sample, then runs verify --json with a dialog log. The
// summary is compared with an independent parse of the XML report it names and with the logged
// boxes.
TEST_F(JsonSummaryTest, TheSummaryTellsWhatTheReportOfTheSameRunSays)
{
    resetModGlobal();
    SampleSuite suite;
    // One more bad link whose names need escaping in JSON and are not ASCII.
    const QString toc = suite.file(QStringLiteral("favorites/QX_TOC.xml"));
    // The raw bytes are spliced in before the closing QX_Books tag. The new name holds a quote, a
    // backslash, a tab and a two-byte UTF-8 character, so it checks both JSON escaping and
    // non-ASCII text end to end.
    QByteArray favorites = qx::test::TempDir::read(toc);
    favorites.replace("</QX_Books>",
                      "<Book><Book_Name>Caf\xc3\xa9 \"notes\" \\ tab\tend</Book_Name>"
                      "<Book_File type=\"htm\">notes\\caf\xc3\xa9 \"old\".htm</Book_File>"
                      "<Book_Acro>LNK9</Book_Acro></Book></QX_Books>");
    suite.dir().write(QStringLiteral("favorites/QX_TOC.xml"), favorites);
    // A page moved to another book of the server: the summary names its new home.
    suite.dir().write(QStringLiteral("server/Docs/notes/upgrade.htm"), "<title>Upgrading</title>");
    const QString log = suite.file(QStringLiteral("boxes.jsonl"));

    CapturedConsole console;
    // The one-second margins allow for the finish time being written in whole seconds. For
    // example, a run starting at 12:00:00.700 and finishing as "12:00:00Z" still lies after
    // 11:59:59.700.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    const ExitCode code =
        qx::host::runCommand(CommandLine::parse({QStringLiteral("qx-admin"), QStringLiteral("verify"),
                                                 QStringLiteral("--json"), QStringLiteral("--dialog-log"), log}),
                             console.console());
    const QDateTime after = QDateTime::currentDateTimeUtc().addSecs(1);
    // ASSERT, so standard error is printed and the checks that depend on a produced report are
    // skipped.
    ASSERT_EQ(code, ExitCode::Success) << console.err().toStdString();
    const QJsonObject summary = parseSummary(console.out());

    // When and where: RFC 3339 in UTC, this machine, the user the report names, the
    // sample's server folder.
    const QString finishedText = summary.value(QLatin1String("finished")).toString();
    // Allows no fractional seconds and no offset other than Z.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$"))
                    .match(finishedText)
                    .hasMatch())
        << finishedText.toStdString();
    const QDateTime finished = QDateTime::fromString(finishedText, Qt::ISODate);
    EXPECT_TRUE(finished >= before && finished <= after) << finishedText.toStdString();
    EXPECT_EQ(summary.value(QLatin1String("host")).toString(), QSysInfo::machineHostName());
    // root() ends with "/", so the concatenation gives "<root>server/".
    EXPECT_EQ(summary.value(QLatin1String("server")).toString(), suite.root() + QStringLiteral("server/"));

    EXPECT_EQ(summary.value(QLatin1String("outcome")).toString(), QStringLiteral("produced"));
    const QString xmlPath = summary.value(QLatin1String("report"))[QLatin1String("xml")].toString();
    const QString htmlPath = summary.value(QLatin1String("report"))[QLatin1String("html")].toString();
    EXPECT_TRUE(xmlPath.startsWith(suite.root() + QStringLiteral("favorites/Verification_Report/")))
        << qPrintable(xmlPath);
    ASSERT_TRUE(xmlPath.endsWith(QLatin1String(".xml")));
    // chopped(4) drops the ".xml" just asserted, so "r.xml" must pair with "r.html".
    EXPECT_EQ(htmlPath, xmlPath.chopped(4) + QStringLiteral(".html"));
    EXPECT_TRUE(QFileInfo(htmlPath).isFile());

    const ReportEntries report = readReport(xmlPath);
    EXPECT_FALSE(report.userName.isEmpty());
    EXPECT_EQ(summary.value(QLatin1String("user")).toString(), report.userName);
    // Requiring at least one OK and two bad entries keeps the comparisons below from passing on an
    // empty report.
    ASSERT_GT(report.ok, 0);
    ASSERT_GT(report.bad.size(), 1);
    EXPECT_EQ(summary.value(QLatin1String("targets")).toInt(-1), report.targets);
    EXPECT_EQ(summary.value(QLatin1String("ok")).toInt(-1), report.ok);
    EXPECT_EQ(summary.value(QLatin1String("bad")).toInt(-1), report.bad.size());
    EXPECT_EQ(summary.value(QLatin1String("bad_links")).toArray(), report.bad);
    // Looks for the added entry's name, with its quotes escaped, in the report's bad entries.
    // Since the summary equals them, the summary holds it too.
    EXPECT_TRUE(QJsonDocument(report.bad).toJson().contains("Caf\xc3\xa9 \\\"notes\\\""));
    // Counts bad entries whose moved_to is an object rather than null.
    const auto moved = std::count_if(report.bad.begin(), report.bad.end(),
                                     [](const QJsonValue& bad) { return bad[QLatin1String("moved_to")].isObject(); });
    EXPECT_EQ(moved, 2) << QJsonDocument(report.bad).toJson().toStdString();

    // The boxes are the run's own, as the dialog log has them; the summary question
    // counted the same bad links.
    QJsonArray logged;
    // readDialogLog drops empty lines, so the newline after the last record adds nothing.
    for (const QJsonObject& box : qx::test::readDialogLog(log))
        logged.append(box);
    EXPECT_EQ(summary.value(QLatin1String("boxes")).toArray(), logged);
    ASSERT_EQ(logged.size(), 1);
    // The count is followed by CRLF, as the box text is written.
    EXPECT_TRUE(logged.at(0)[QLatin1String("text")].toString().contains(
        QStringLiteral("Number of bad links found:%1\r\n").arg(report.bad.size())));
    // Still on standard error, as without --json.
    EXPECT_TRUE(console.err().contains(QLatin1String("User Favorites Verification: ")));
}

// Each case breaks a fresh sample in one way and runs with --json placed before the command. Every
// case must end NotDone with no report. Counts, box texts and leftover report files are then
// checked per case.
TEST_F(JsonSummaryTest, RunsWithoutAReportSayHowTheyEndedWithTheTextOutputsExitCode)
{
    struct Case {
        const char* name;
        std::function<void(const SampleSuite&)> prepare;
        QString outcome;
        QStringList boxTexts;           // "{sheet}": the style sheet's path
        QStringList unfiledExtensions;  // the report files left, in the report folder
        bool walked = false;            // the walk went through every favourite
    };
    const QString sheet = QStringLiteral("server/Docs/_Global Information/UserFav/QX_VerifyReport.xsl");
    // Single-shot and connected once outside the loop. Only the case that starts it raises
    // SIGTERM, on the first timer event processed after its zero-delay start.
    QTimer signalSoon;
    signalSoon.setSingleShot(true);
    QObject::connect(&signalSoon, &QTimer::timeout, [] { ::raise(SIGTERM); });
    const QList<Case> cases = {
        {"no favourites",
         [](const SampleSuite& s) { QFile::remove(s.file(QStringLiteral("favorites/QX_TOC.xml"))); },
         QStringLiteral("terminated"),
         {QStringLiteral("Currently there are no user favorites available to verify. "),
          QStringLiteral("Verification Terminated.")},
         {}},
        // A run without a report takes its skeleton or its unrendered report away again.
        {"SIGTERM during the run",
         [](const SampleSuite&) { signalWhileReadingFavorites(SIGTERM); },
         QStringLiteral("cancelled"),
         {QStringLiteral("Verification process cancelled."), QStringLiteral("Verification Terminated.")},
         {}},
        // The first events the command handles are those of its wait for the report.
        {"SIGTERM while the report is made",
         [&](const SampleSuite& s) {
             // The style sheet is replaced with slowSheet()'s content before the run, and the
             // timer is armed so the signal lands while the run handles events.
             s.dir().write(sheet, qx::test::slowSheet());
             signalSoon.start(0);
         },
         QStringLiteral("cancelled"),
         {QStringLiteral("Verification process cancelled."), QStringLiteral("Verification Terminated.")},
         {}},
        // The page could not be made: what the walk found is still told.
        {"no style sheet",
         [&](const SampleSuite& s) { QFile::remove(s.file(sheet)); },
         QStringLiteral("terminated"),
         {QStringLiteral("Error in transforming report Xml to HTML -2147220483: Could not open the file.:: {sheet}"),
          QStringLiteral("Verification Terminated.")},
         {},
         true},
        {"a server that cannot be reached",
         [&](const SampleSuite& s) { QDir(s.file(QStringLiteral("server"))).removeRecursively(); },
         QStringLiteral("terminated"),
         {QStringLiteral("The server folder cannot be reached, so no favourite was verified:\r\n\r\n{server}\r\n\r\n"
                         "No such file or directory"),
          QStringLiteral("Verification Terminated.")},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh global state and a fresh copy of the sample per case, so one case's removals never
        // reach the next.
        resetModGlobal();
        SampleSuite suite;
        c.prepare(suite);
        CapturedConsole console;
        const ExitCode code = qx::host::runCommand(
            CommandLine::parse({QStringLiteral("qx-admin"), QStringLiteral("--json"), QStringLiteral("verify")}),
            console.console());
        // Stopping an inactive timer does nothing, so this is harmless in cases that never start
        // it.
        signalSoon.stop();  // never raised after the run it was meant for
        EXPECT_EQ(code, ExitCode::NotDone);
        const QJsonObject summary = parseSummary(console.out());
        EXPECT_EQ(summary.value(QLatin1String("outcome")).toString(), c.outcome);
        EXPECT_TRUE(summary.value(QLatin1String("report")).isNull());
        // Only the missing-style-sheet case walks the favourites. Its first bad entry is expected
        // to be a new "missing" one.
        if (c.walked) {
            // The sample favourites as walked: thirteen targets, four of them bad.
            EXPECT_EQ(summary.value(QLatin1String("targets")).toInt(-1), 13);
            EXPECT_EQ(summary.value(QLatin1String("ok")).toInt(-1), 9);
            EXPECT_EQ(summary.value(QLatin1String("bad")).toInt(-1), 4);
            const QJsonArray bad = summary.value(QLatin1String("bad_links")).toArray();
            ASSERT_EQ(bad.size(), 4);
            EXPECT_EQ(bad.at(0)[QLatin1String("verdict")].toString(), QStringLiteral("missing"));
            EXPECT_TRUE(bad.at(0)[QLatin1String("new")].toBool());
        } else {
            // ok is not checked here, only the zero target and bad counts and the empty list.
            EXPECT_EQ(summary.value(QLatin1String("targets")).toInt(-1), 0);
            EXPECT_EQ(summary.value(QLatin1String("bad")).toInt(-1), 0);
            EXPECT_EQ(summary.value(QLatin1String("bad_links")).toArray(), QJsonArray());
        }
        QStringList texts;
        for (const QJsonValue& box : summary.value(QLatin1String("boxes")).toArray())
            texts << box[QLatin1String("text")].toString();
        // Placeholders are filled on a copy. {sheet} becomes the absolute style sheet path, and
        // {server} the CurrentServer value from the ini that SampleSuite wrote.
        EXPECT_EQ(texts,
                  QStringList(c.boxTexts)
                      .replaceInStrings(QStringLiteral("{sheet}"), suite.file(sheet))
                      .replaceInStrings(QStringLiteral("{server}"),
                                        QSettings(suite.ini(), QSettings::IniFormat)
                                            .value(QStringLiteral("ServerSettings/CurrentServer"))
                                            .toString()));
        // What the run left on disk without filing it is named, and is all there is.
        QStringList unfiled;
        // Each listed path must exist as a file. Only its suffix is compared, and every case
        // expects none, so the list must be empty.
        for (const QJsonValue& path : summary.value(QLatin1String("unfiled_files")).toArray()) {
            EXPECT_TRUE(QFileInfo(path.toString()).isFile()) << path.toString().toStdString();
            unfiled << QFileInfo(path.toString()).suffix();
        }
        EXPECT_EQ(unfiled, c.unfiledExtensions);
        // entryList of a folder that does not exist is empty, so a run that never created the
        // report folder compares 0 with 0.
        const QStringList onDisk =
            QDir(suite.file(QStringLiteral("favorites/Verification_Report"))).entryList(QDir::Files);
        EXPECT_EQ(onDisk.size(), unfiled.size()) << onDisk.join(QLatin1Char(' ')).toStdString();
    }
}

// An error that reaches the Verify button's handler (here: its closing box fails).
TEST_F(JsonSummaryTest, AnErrorReportedByTheVerifyHandlerIsTheErrorOutcome)
{
    // With the favourites removed, the run reaches its "Verification Terminated." box. The
    // scripted box throws a classic error there, and the run is driven through HeadlessCommands
    // with a JsonSummary built on those boxes.
    resetModGlobal();
    SampleSuite suite;
    QFile::remove(suite.file(QStringLiteral("favorites/QX_TOC.xml")));
    qx::ScriptedMessageBoxes boxes;
    // Lets the error be thrown only once; a later box with the same text is shown normally.
    bool failed = false;
    boxes.setOnShow([&](const qx::ScriptedMessageBoxes::Box& box) {
        if (box.text == QLatin1String("Verification Terminated.") && !failed) {
            failed = true;
            throw qx::classicError(qx::err::DeviceIOError);
        }
    });
    qx::host::JsonSummary summary(boxes);
    CapturedConsole console;
    EXPECT_EQ(qx::host::HeadlessCommands(summary, console.console()).verify(&summary), ExitCode::NotDone);
    ASSERT_TRUE(failed);
    const QJsonObject json = parseSummary(console.out());
    EXPECT_EQ(json.value(QLatin1String("outcome")).toString(), QStringLiteral("error"));
    const QJsonArray shown = json.value(QLatin1String("boxes")).toArray();
    ASSERT_FALSE(shown.isEmpty());
    // The last recorded box is the handler's error report, titled with its name.
    EXPECT_EQ(shown.last()[QLatin1String("title")].toString(), QStringLiteral("ctlClientTab::cmdVerify _Click"));
}

}  // namespace
