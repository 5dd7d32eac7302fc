// `qx-admin verify --server FOLDER`: the favourites verified against another server as
// if it were the current one, with nothing stored, written or filed.
#include "HostFixture.h"

#include "control/modGlobal.h"
#include "host/CommandLine.h"
#include "host/QxAdmin.h"
#include "support/WidgetTest.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>

#include <gtest/gtest.h>

namespace {

using qx::host::CommandLine;
using qx::host::ExitCode;
using qx::test::CapturedConsole;
using qx::test::SampleSuite;

// Every file of the suite's folder but the other server's, by name, with its bytes.
QMap<QString, QByteArray> snapshot(const SampleSuite& suite)
{
    // Folders map to a fixed marker instead of bytes, so a folder that the run makes or removes
    // also changes the snapshot.
    QMap<QString, QByteArray> files;
    QDirIterator it(suite.root(), QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(suite.root()).relativeFilePath(path);
        // The other server's copy is left out by its relative path, so the comparison covers only
        // the suite's own files.
        if (relative.startsWith(QLatin1String("other")))
            continue;
        files[relative] = QFileInfo(path).isDir() ? QByteArray("<folder>") : qx::test::TempDir::read(path);
    }
    return files;
}

class ServerTrialTest : public qx::test::WidgetTest {
protected:
    // A copy of the sample server without its start page.
    static QString otherServer(const SampleSuite& suite)
    {
        // Only files are copied, each after its parent folders are made. Removing the start page
        // afterwards gives this server one bad link that the sample server lacks.
        const QString from = suite.file(QStringLiteral("server"));
        const QString to = suite.file(QStringLiteral("other"));
        QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(file);
            QDir().mkpath(QFileInfo(target).absolutePath());
            QFile::copy(file, target);
        }
        QFile::remove(to + QStringLiteral("/Docs/index.htm"));
        return to;
    }
    static ExitCode verify(const QStringList& options, CapturedConsole& console)
    {
        // The options follow the program name and the verify command, as on a real command line,
        // and the run writes only to the captured console.
        return qx::host::runCommand(
            CommandLine::parse(QStringList{QStringLiteral("qx-admin"), QStringLiteral("verify")} + options),
            console.console());
    }
};

TEST_F(ServerTrialTest, ATrialTellsWhatTheServerDoesToTheFavouritesAndChangesNothing)
{
    resetModGlobal();
    SampleSuite suite;
    const QString other = otherServer(suite);
    const QMap<QString, QByteArray> before = snapshot(suite);

    CapturedConsole json;
    // The JSON form runs first, and its figures are then used to check the text form of a second
    // run.
    EXPECT_EQ(verify({QStringLiteral("--json"), QStringLiteral("--server"), other}, json), ExitCode::Success)
        << json.err().toStdString();
    const QJsonObject summary = QJsonDocument::fromJson(json.out().toUtf8()).object();
    EXPECT_EQ(summary.value(QLatin1String("outcome")).toString(), QStringLiteral("tried"));
    // A trial writes no report, so the summary's report value is null and its outcome is tried.
    EXPECT_TRUE(summary.value(QLatin1String("report")).isNull());
    // The sample's bad links, and the start page this server lacks.
    QStringList badPaths;
    for (const QJsonValue& link : summary.value(QLatin1String("bad_links")).toArray())
        badPaths << link[QLatin1String("path")].toString();
    EXPECT_TRUE(badPaths.contains(other + QStringLiteral("/Docs/index.htm")))
        << badPaths.join(QLatin1Char(' ')).toStdString();
    // The bad count equals the length of the bad link list, and ok plus bad accounts for every
    // target.
    EXPECT_EQ(summary.value(QLatin1String("bad")).toInt(), badPaths.size());
    EXPECT_EQ(summary.value(QLatin1String("ok")).toInt() + summary.value(QLatin1String("bad")).toInt(),
              summary.value(QLatin1String("targets")).toInt());
    EXPECT_EQ(summary.value(QLatin1String("boxes")).toArray(), QJsonArray());

    CapturedConsole text;
    EXPECT_EQ(verify({QStringLiteral("--server"), other}, text), ExitCode::Success) << text.err().toStdString();
    // Empty lines are dropped, so the count below covers the summary line and then one line for
    // each bad link.
    const QStringList lines = text.out().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first(),
              QStringLiteral("On this server: %1 of %2 favourites found, %3 broken")
                  .arg(summary.value(QLatin1String("ok")).toInt())
                  .arg(summary.value(QLatin1String("targets")).toInt())
                  .arg(badPaths.size()));
    EXPECT_EQ(lines.size(), 1 + badPaths.size());

    // No setting stored, no report written, nothing filed among the favourites.
    EXPECT_EQ(snapshot(suite), before);
}

TEST_F(ServerTrialTest, AServerThatCannotBeReachedIsToldAndTheTrialEnds)
{
    resetModGlobal();
    SampleSuite suite;
    const QMap<QString, QByteArray> before = snapshot(suite);
    CapturedConsole json;
    // The gone folder is never made, so the server cannot be reached. The run ends NotDone with
    // outcome terminated, and the first of its two boxes names the missing path.
    EXPECT_EQ(verify({QStringLiteral("--json"), QStringLiteral("--server"), suite.file(QStringLiteral("gone"))}, json),
              ExitCode::NotDone);
    const QJsonObject summary = QJsonDocument::fromJson(json.out().toUtf8()).object();
    EXPECT_EQ(summary.value(QLatin1String("outcome")).toString(), QStringLiteral("terminated"));
    const QJsonArray boxes = summary.value(QLatin1String("boxes")).toArray();
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_TRUE(boxes.at(0)[QLatin1String("text")].toString().contains(suite.file(QStringLiteral("gone"))));
    // Even a run that ends early leaves every file and folder as the snapshot found them.
    EXPECT_EQ(snapshot(suite), before);
}

}  // namespace
