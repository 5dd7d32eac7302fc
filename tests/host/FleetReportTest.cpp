// `qx-admin fleet-report FOLDER`: one picture of the summaries the fleet playbook
// collected, whatever state each client's summary is in.
#include "HostFixture.h"

#include "host/CommandLine.h"
#include "host/QxAdmin.h"

#include <QDateTime>
#include <QJsonArray>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace {

using qx::host::CommandLine;
using qx::host::ExitCode;
using qx::test::CapturedConsole;
using qx::test::TempDir;

// Returns an ISO 8601 UTC timestamp for the current time minus days, used as a summary's finished
// time. Staleness is therefore relative to when the test runs: daysAgo(20) is always twenty days
// old.
QString daysAgo(int days)
{
    return QDateTime::currentDateTimeUtc().addDays(-days).toString(Qt::ISODate);
}

// Builds a compact verify.json for a run that produced a report. targets defaults to 20, bad is
// the number of bad paths, and ok is targets minus bad. For example, two bad paths give targets
// 20, ok 18 and bad 2. server is the root the paths are written under, and the tests expect the
// report to strip it.
QByteArray produced(const QString& server, const QStringList& badPaths, int daysOld = 1, int targets = 20)
{
    QJsonArray links;
    // Each bad path becomes one bad_links entry in the given order. Location and name are the same
    // for every entry.
    for (const QString& path : badPaths)
        links.append(QJsonObject{{QStringLiteral("location"), QStringLiteral("Book-->Heading")},
                                 {QStringLiteral("name"), QStringLiteral("a link")},
                                 {QStringLiteral("path"), path}});
    // daysOld sets finished. The boxes list stays empty, because only a run without a report needs
    // a box text.
    return QJsonDocument(QJsonObject{{QStringLiteral("outcome"), QStringLiteral("produced")},
                                     {QStringLiteral("targets"), targets},
                                     {QStringLiteral("ok"), targets - int(badPaths.size())},
                                     {QStringLiteral("bad"), int(badPaths.size())},
                                     {QStringLiteral("bad_links"), links},
                                     {QStringLiteral("boxes"), QJsonArray()},
                                     {QStringLiteral("finished"), daysAgo(daysOld)},
                                     {QStringLiteral("host"), QStringLiteral("desk")},
                                     {QStringLiteral("user"), QStringLiteral("ann")},
                                     {QStringLiteral("server"), server}})
        .toJson(QJsonDocument::Compact);
}

// A fleet in every state a summary can be in: clean, bad links on the same pages of
// servers mounted in different places, no report, stale by its own time or (without
// one, from an earlier qx-admin) by its file's, and three that cannot be read.
class FleetReportTest : public ::testing::Test {
protected:
    // Eleven client folders get a verify.json. Eight of them are readable, and seven of those
    // produced a report. A folder without a summary and a loose index.html must not be counted as
    // clients.
    void SetUp() override
    {
        // This server root ends with "/" while bad-b's does not, so stripping the root is
        // exercised both ways.
        write(QStringLiteral("clean"), produced(QStringLiteral("/srv/corvane/"), {}));
        // Three bad links, one of them not under the server root. The JUnit body for this client
        // lists them in this order.
        write(QStringLiteral("bad-a"),
              produced(QStringLiteral("/mnt/a/"),
                       {QStringLiteral("/mnt/a/Docs/moved.htm"), QStringLiteral("/mnt/a/Docs/gone.htm"),
                        QStringLiteral("https://example.org/x")}));
        // The same page twice on one client counts as one client.
        write(QStringLiteral("bad-b"),
              produced(QStringLiteral("/srv/b"),
                       {QStringLiteral("/srv/b/Docs/moved.htm"), QStringLiteral("/srv/b/Docs/moved.htm")}));
        write(QStringLiteral("bad-c"),
              produced(QStringLiteral("/srv/c/"),
                       {QStringLiteral("/srv/c/Docs/gone.htm"), QStringLiteral("/srv/c/Docs/moved.htm")}));
        // A terminated run with a null report. The expected "why" is the first box's text up to
        // its "\r\n", with the trailing space trimmed.
        write(QStringLiteral("no-report"),
              R"({"outcome":"terminated","report":null,"targets":0,"ok":0,"bad":0,"bad_links":[],"boxes":[
                  {"title":"User Favorites Verification","text":"Currently there are no user favorites available to verify. \r\nAsk later."},
                  {"title":"User Favorites Verification","text":"Verification Terminated."}],
                  "finished":")"
                  + daysAgo(2).toUtf8() + R"(","host":"lab","user":"bob"})");
        // Finished 20 days ago, past the default 8-day line, so this client is stale with 20 days.
        write(QStringLiteral("stale"), produced(QStringLiteral("/srv/corvane/"), {}, 20));
        // A client name containing markup and an ampersand, which the HTML page must escape.
        write(QStringLiteral("<i>odd & name"), produced(QStringLiteral("/srv/corvane/"), {}));
        // No finished time: the file's own.
        QJsonObject old = QJsonDocument::fromJson(produced(QStringLiteral("/srv/corvane/"), {})).object();
        old.remove(QStringLiteral("finished"));
        // write returns the file's path so that its time can be set below.
        const QString oldFile = write(QStringLiteral("old-format"), QJsonDocument(old).toJson());
        // The file is opened first because QFileDevice::setFileTime works on an open file. Forty
        // days back makes this client stale even at --stale-days 30.
        QFile touched(oldFile);
        ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
        ASSERT_TRUE(
            touched.setFileTime(QDateTime::currentDateTimeUtc().addDays(-40), QFileDevice::FileModificationTime));
        // Truncated JSON, a JSON array instead of an object, and a folder named verify.json: the
        // three summaries that cannot be read.
        write(QStringLiteral("garbage"), "{\"outcome\": \"produced\", ");
        write(QStringLiteral("not-a-summary"), "[1, 2]");
        dir_.mkdir(QStringLiteral("unopenable/verify.json"));
        // Not clients: a folder without a summary, the report's own files.
        dir_.mkdir(QStringLiteral("never-verified"));
        dir_.write(QStringLiteral("index.html"), "<html></html>");
    }

    // Writes CLIENT/verify.json in the fleet folder and returns its path.
    QString write(const QString& client, const QByteArray& json) const
    {
        return dir_.write(client + QStringLiteral("/verify.json"), json);
    }

    // Parses "qx-admin fleet-report FOLDER" followed by the options, runs it against the captured
    // console and returns the exit code.
    ExitCode run(CapturedConsole& console, const QStringList& options) const
    {
        return qx::host::runCommand(
            CommandLine::parse(QStringList{QStringLiteral("qx-admin"), QStringLiteral("fleet-report"), folder()}
                               + options),
            console.console());
    }

    // dir_.path() without its last character, so that appending "/nowhere" below gives a single
    // separator.
    QString folder() const { return dir_.path().chopped(1); }

    // dir_ holds the fleet. out_ receives the JUnit and HTML files the tests write, so they stay
    // outside the fleet folder.
    TempDir dir_;
    TempDir out_;
};

// Returns the "client" field of each entry, in order, so a JSON list can be compared with a
// QStringList. An entry without that field gives an empty string.
QStringList clientsOf(const QJsonArray& entries)
{
    QStringList names;
    for (const QJsonValue& entry : entries)
        names << entry[QLatin1String("client")].toString();
    return names;
}

// Eight readable clients, seven with a report. bad is 3 + 2 + 2 = 7 because bad-b's repeated page
// counts twice here, yet only three clients have bad links. At the default line, old-format (40
// days by its file) and stale (20 days) are stale, listed by name.
TEST_F(FleetReportTest, TheJsonReportCountsEveryClientAndNamesWhatItSkipped)
{
    CapturedConsole console;
    ASSERT_EQ(run(console, {QStringLiteral("--json")}), ExitCode::Success) << console.err().toStdString();
    QJsonParseError error{};
    const QJsonObject report = QJsonDocument::fromJson(console.out().toUtf8(), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << console.out().toStdString();

    EXPECT_EQ(report.value(QLatin1String("clients")).toInt(-1), 8);
    EXPECT_EQ(report.value(QLatin1String("produced")).toInt(-1), 7);
    EXPECT_EQ(report.value(QLatin1String("bad")).toInt(-1), 7);
    EXPECT_EQ(report.value(QLatin1String("clients_with_bad_links")).toInt(-1), 3);
    EXPECT_EQ(clientsOf(report.value(QLatin1String("stale")).toArray()),
              (QStringList{QStringLiteral("old-format"), QStringLiteral("stale")}));
    // Entry 1 is "stale", whose days come from its finished time of 20 days ago.
    EXPECT_EQ(report.value(QLatin1String("stale")).toArray().at(1)[QLatin1String("days")].toInt(), 20);

    // Only no-report lacks a report. Its entry gives the outcome and the first line of its first
    // box.
    const QJsonArray without = report.value(QLatin1String("without_report")).toArray();
    ASSERT_EQ(without.size(), 1);
    EXPECT_EQ(without.at(0).toObject(),
              (QJsonObject{{QStringLiteral("client"), QStringLiteral("no-report")},
                           {QStringLiteral("outcome"), QStringLiteral("terminated")},
                           {QStringLiteral("why"),
                            QStringLiteral("Currently there are no user favorites available to verify.")}}));

    // The same pages of servers mounted in different places, most clients first.
    const QJsonArray expected{
        QJsonObject{{QStringLiteral("path"), QStringLiteral("Docs/moved.htm")}, {QStringLiteral("clients"), 3}},
        QJsonObject{{QStringLiteral("path"), QStringLiteral("Docs/gone.htm")}, {QStringLiteral("clients"), 2}},
        QJsonObject{{QStringLiteral("path"), QStringLiteral("https://example.org/x")}, {QStringLiteral("clients"), 1}},
    };
    // moved.htm is bad on bad-a, bad-b and bad-c, with bad-b's two entries counting once. gone.htm
    // is bad on bad-a and bad-c, and the outside link only on bad-a. Stripping /mnt/a/, /srv/b and
    // /srv/c/ is what makes the same pages line up.
    EXPECT_EQ(report.value(QLatin1String("targets_bad_on_most")).toArray(), expected);

    // The unreadable summaries are listed by name, and each one is also named on stderr.
    const QStringList skipped = clientsOf(report.value(QLatin1String("unreadable")).toArray());
    EXPECT_EQ(skipped,
              (QStringList{QStringLiteral("garbage"), QStringLiteral("not-a-summary"), QStringLiteral("unopenable")}));
    for (const QString& client : skipped)
        EXPECT_TRUE(console.err().contains(QStringLiteral("skipped the summary of ") + client))
            << console.err().toStdString();
}

// At 30 days only old-format (40 days old by its file) is stale, not "stale" at 20. At 0 days all
// eight readable clients are stale.
TEST_F(FleetReportTest, StaleDaysMovesTheLine)
{
    for (const auto& [days, stale] :
         {std::pair{30, QStringList{QStringLiteral("old-format")}}, std::pair{0, QStringList{}}}) {
        SCOPED_TRACE(days);
        CapturedConsole console;
        ASSERT_EQ(run(console, {QStringLiteral("--json"), QStringLiteral("--stale-days"), QString::number(days)}),
                  ExitCode::Success);
        const QStringList found =
            clientsOf(QJsonDocument::fromJson(console.out().toUtf8()).object().value(QLatin1String("stale")).toArray());
        if (days == 0)
            EXPECT_EQ(found.size(), 8);  // every run finished some time ago
        else
            EXPECT_EQ(found, stale);
    }
}

// The JUnit file has one test case for each of the 11 client folders, unreadable ones included.
// That gives 3 failures for bad links and 4 errors: no-report plus the three unreadable summaries.
// Stale clients still pass.
TEST_F(FleetReportTest, TheJunitFileHasATestPerClientFailingOnBadLinksInErrorWithoutAReport)
{
    CapturedConsole console;
    const QString junit = out_.file(QStringLiteral("fleet.xml"));
    ASSERT_EQ(run(console, {QStringLiteral("--junit"), junit}), ExitCode::Success) << console.err().toStdString();
    QFile file(junit);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    QMap<QString, QString> verdicts;  // client -> "", "failure" or "error"
    QMap<QString, QString> bodies;
    QString client;
    QXmlStreamAttributes suite;
    // The loop reads the stream in order and keeps the last testcase name in client, so each
    // failure or error element is credited to the test case it sits in.
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("testsuite")) {
            suite = xml.attributes();
        } else if (xml.name() == QLatin1String("testcase")) {
            client = xml.attributes().value(QLatin1String("name")).toString();
            // A test case starts as passing. A failure or error element inside it overwrites that
            // verdict.
            verdicts[client] = QString();
        } else if (xml.name() == QLatin1String("failure") || xml.name() == QLatin1String("error")) {
            verdicts[client] = xml.name().toString();
            const QString message = xml.attributes().value(QLatin1String("message")).toString();
            // The message and the element text are joined with "|" so one string checks both.
            // readElementText consumes everything up to the element's end.
            bodies[client] = message + QLatin1Char('|') + xml.readElementText();
        }
    }
    // A parse error would show that the file is not well-formed, for instance a client name
    // written without escaping.
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(suite.value(QLatin1String("tests")).toString(), QStringLiteral("11"));
    EXPECT_EQ(suite.value(QLatin1String("failures")).toString(), QStringLiteral("3"));
    EXPECT_EQ(suite.value(QLatin1String("errors")).toString(), QStringLiteral("4"));
    const QMap<QString, QString> expected{
        {QStringLiteral("<i>odd & name"), QString()},
        {QStringLiteral("bad-a"), QStringLiteral("failure")},
        {QStringLiteral("bad-b"), QStringLiteral("failure")},
        {QStringLiteral("bad-c"), QStringLiteral("failure")},
        {QStringLiteral("clean"), QString()},
        {QStringLiteral("garbage"), QStringLiteral("error")},
        {QStringLiteral("no-report"), QStringLiteral("error")},
        {QStringLiteral("not-a-summary"), QStringLiteral("error")},
        {QStringLiteral("old-format"), QString()},
        {QStringLiteral("stale"), QString()},
        {QStringLiteral("unopenable"), QStringLiteral("error")},
    };
    EXPECT_EQ(verdicts, expected);
    // The message counts bad links out of targets from the summary. The body lists the paths
    // without the /mnt/a/ root, one per line, in summary order.
    EXPECT_EQ(bodies.value(QStringLiteral("bad-a")),
              QStringLiteral("3 bad links of 20 targets|Docs/moved.htm\nDocs/gone.htm\nhttps://example.org/x"));
    EXPECT_TRUE(
        bodies.value(QStringLiteral("no-report")).startsWith(QLatin1String("no report (terminated): Currently")));
}

// The page must stand alone: no scripts, external sources, links, imports or url() references, and
// a content security policy of default-src 'none'.
TEST_F(FleetReportTest, ThePageStandsAloneAndShowsEveryClient)
{
    CapturedConsole console;
    const QString page = out_.file(QStringLiteral("index.html"));
    ASSERT_EQ(run(console, {QStringLiteral("--html"), page}), ExitCode::Success) << console.err().toStdString();
    const QString html = QString::fromUtf8(TempDir::read(page));
    ASSERT_TRUE(html.startsWith(QLatin1String("<!DOCTYPE html>")));
    for (const char* outside : {"<script", "src=", "href=", "<link", "@import", "url("})
        EXPECT_FALSE(html.contains(QLatin1String(outside), Qt::CaseInsensitive)) << outside;
    EXPECT_TRUE(html.contains(QLatin1String("default-src 'none'")));
    // The odd client name appears only in its escaped form.
    EXPECT_TRUE(html.contains(QLatin1String("&lt;i&gt;odd &amp; name")));
    EXPECT_FALSE(html.contains(QLatin1String("<i>odd")));
    for (const char* shown :
         {"bad-a", "no-report", "garbage", "Docs/moved.htm", "Currently there are no user favorites"})
        EXPECT_TRUE(html.contains(QLatin1String(shown))) << shown;
    // Without --json the console has the same picture in words.
    EXPECT_TRUE(console.out().contains(QLatin1String("Clients: 8; reports produced: 7; without a report: 1")))
        << console.out().toStdString();
}

// What cannot be written or read is the command's failure; the rest is still made.
TEST_F(FleetReportTest, AFolderOrFileThatFailsIsNamedAndTheRestIsStillMade)
{
    // Only the page's folder is missing, so only the page fails to be written. The exit code is
    // NotDone, stderr names the page, and the JUnit file and console summary are still made.
    CapturedConsole console;
    const QString junit = out_.file(QStringLiteral("fleet.xml"));
    const QString page = out_.file(QStringLiteral("missing/index.html"));
    EXPECT_EQ(run(console, {QStringLiteral("--html"), page, QStringLiteral("--junit"), junit}), ExitCode::NotDone);
    EXPECT_TRUE(console.err().contains(QStringLiteral("cannot write the page ") + page)) << console.err().toStdString();
    EXPECT_TRUE(QFileInfo(junit).size() > 0);
    EXPECT_TRUE(console.out().contains(QLatin1String("Clients: 8")));

    // A fleet folder that does not exist also gives NotDone, with nothing printed on stdout.
    CapturedConsole missing;
    EXPECT_EQ(qx::host::runCommand(CommandLine::parse({QStringLiteral("qx-admin"), QStringLiteral("fleet-report"),
                                                       folder() + QStringLiteral("/nowhere")}),
                                   missing.console()),
              ExitCode::NotDone);
    EXPECT_TRUE(missing.err().contains(QLatin1String("cannot read the summaries' folder")));
    EXPECT_TRUE(missing.out().isEmpty());
}

}  // namespace
