// Runs one after another over the suite's own store: each run's bad links say whether
// they are new since the report filed before and since when they have been bad, and the
// links mended since are listed.
#include "VerifyFixture.h"

#include "suite/IniSuite.h"
#include "verify/LinkFindings.h"

#include <QRegularExpression>
#include <QSettings>

namespace {

// A bad entry as the report on disk gives it: "<name> new=<..> since=<..>".
QStringList badOnDisk(const QString& reportXmlPath)
{
    qx::xml::Document doc;
    EXPECT_TRUE(doc.load(QString(reportXmlPath).replace(QLatin1Char(0x5c), QLatin1Char(0x2f)), qx::ReadLimits{}));
    QStringList bad;
    const qx::xml::Node links = doc.selectSingleNode(QStringLiteral("/QX_VerifyReport/QX_ReportLinks"));
    for (const qx::xml::Node& link : links.childNodes()) {
        if (link.childElement(QStringLiteral("Status")).text() != QLatin1String("Bad"))
            continue;
        bad << QStringLiteral("%1 new=%2 since=%3")
                   .arg(link.childElement(QStringLiteral("Link_Name")).text(),
                        link.attribute(QStringLiteral("new")).value_or(QStringLiteral("-")),
                        link.attribute(QStringLiteral("bad_since")).value_or(QStringLiteral("-")));
    }
    return bad;
}

// The mended links the report on disk lists: "<location> | <name> | <path>".
QStringList mendedOnDisk(const QString& reportXmlPath)
{
    qx::xml::Document doc;
    EXPECT_TRUE(doc.load(QString(reportXmlPath).replace(QLatin1Char(0x5c), QLatin1Char(0x2f)), qx::ReadLimits{}));
    const qx::xml::Node fixed = doc.selectSingleNode(QStringLiteral("/QX_VerifyReport/QX_ReportFixed"));
    EXPECT_FALSE(fixed.isNull());
    QStringList mended;
    for (const qx::xml::Node& link : fixed.isNull() ? QList<qx::xml::Node>() : fixed.childNodes()) {
        mended << QStringLiteral("%1 | %2 | %3")
                      .arg(link.childElement(QStringLiteral("Link_Location")).text(),
                           link.childElement(QStringLiteral("Link_Name")).text(),
                           link.childElement(QStringLiteral("Link_Path")).text());
    }
    return mended;
}

class HistoryTest : public CVerifyUserFavTest {
protected:
    void SetUp() override
    {
        CVerifyUserFavTest::SetUp();
        QSettings ini(config, QSettings::IniFormat);
        ini.setValue(QStringLiteral("FavoritesFolder/Location"), fav);
        ini.setValue(QStringLiteral("ServerSettings/CurrentServer"), server);
        ini.setValue(QStringLiteral("SettingsStore/ClientPath"), client);
        ini.sync();
        scope.reset();
        scope = std::make_unique<qx::suite::ScopedFactory>(qx::suite::iniSuiteFactory(config));
        for (const char* page : {"a.htm", "b.htm", "c.htm"})
            writeFav(QString::fromLatin1(page), "x");
        writeFav(QStringLiteral("Guide.xml"),
                 bookFile("Guide", "htm", "a.htm",
                          heading("H1", "Setup", "b.htm", heading("H2", "Disk", "d.htm"))
                              + heading("H1", "Other", "c.htm")));
        writeToc(bookEntry("Guide", "Guide.xml") + linkEntry("Alpha", "htm", "a.htm")
                 + linkEntry("Echo", "htm", "e.htm") + linkEntry("Gone later", "htm", "c.htm"));
    }

    struct Run {
        QStringList bad;
        QStringList mended;
        std::shared_ptr<const LinkFindings> findings;
    };
    Run runAt(const QDateTime& when)
    {
        now = when;
        boxes.clear();
        auto engine = make();
        EXPECT_TRUE(run(*engine)) << boxTitles().join(QLatin1Char('|')).toStdString() << errMsg.toStdString();
        return {badOnDisk(engine->reportXmlPath()), mendedOnDisk(engine->reportXmlPath()), engine->findings()};
    }

    QString config = tmp.file(QStringLiteral("Corvane.ini"));
};

TEST_F(HistoryTest, BadLinksAreNewOrCarryTheDayTheyFirstWentBadAndMendedOnesAreListed)
{
    const QDateTime monday(QDate(2026, 3, 2), QTime(9, 0, 10));
    const Run first = runAt(monday);
    // Nothing filed before: every bad link is new today.
    EXPECT_EQ(first.bad,
              (QStringList{QStringLiteral("Disk new=true since=2026-03-02"),
                           QStringLiteral("Echo new=true since=2026-03-02")}));
    EXPECT_EQ(first.mended, QStringList());

    // A day later: one link mended, one broken; the other stays bad since Monday.
    writeFav(QStringLiteral("d.htm"), "x");
    QFile::remove(fav + QStringLiteral("c.htm"));
    const Run second = runAt(monday.addDays(1));
    EXPECT_EQ(second.bad,
              (QStringList{QStringLiteral("Other new=true since=2026-03-03"),
                           QStringLiteral("Echo new=false since=2026-03-02"),
                           QStringLiteral("Gone later new=true since=2026-03-03")}));
    EXPECT_EQ(second.mended, QStringList{QStringLiteral("Guide-->Setup-->Disk | Disk | %1d.htm").arg(fav)});
    ASSERT_TRUE(second.findings);
    ASSERT_EQ(second.findings->fixed().size(), 1U);
    EXPECT_EQ(second.findings->fixed().front().name, QStringLiteral("Disk"));

    // In the same minute as the run before: its report, of the same name, is the one
    // compared with, read before this run's replaces it.
    writeFav(QStringLiteral("e.htm"), "x");
    const Run third = runAt(monday.addDays(1).addSecs(20));
    EXPECT_EQ(third.bad,
              (QStringList{QStringLiteral("Other new=false since=2026-03-03"),
                           QStringLiteral("Gone later new=false since=2026-03-03")}));
    EXPECT_EQ(third.mended, QStringList{QStringLiteral("Echo | Echo | %1e.htm").arg(fav)});
}

// A report of an earlier build has no dates: its bad links count as bad since the day it
// was saved, and a favourite taken out since is not mended.
TEST_F(HistoryTest, AReportWithoutDatesAndARemovedFavourite)
{
    const Run first = runAt(QDateTime(QDate(2026, 3, 2), QTime(9, 0)));
    ASSERT_EQ(first.bad.size(), 2);
    const QStringList reports = QDir(fav + QStringLiteral("Verification_Report")).entryList({QStringLiteral("*.xml")});
    ASSERT_EQ(reports.size(), 1);
    const QString earlier = fav + QStringLiteral("Verification_Report/") + reports.first();
    QByteArray text = qx::test::TempDir::read(earlier);
    text.replace(" new=\"true\" bad_since=\"2026-03-02\"", "");
    text.replace("verdict=\"missing\"", "");
    ASSERT_TRUE(text.contains("<QX_ReportFixed/>"));
    text.replace("<QX_ReportFixed/>", "");
    writeAt(earlier, text);
    QFile file(earlier);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime(QDate(2026, 2, 20), QTime(8, 0)), QFileDevice::FileModificationTime));
    file.close();

    const QString tocPath = fav + QStringLiteral("QX_TOC.xml");
    QString toc = QString::fromUtf8(qx::test::TempDir::read(tocPath));
    const QRegularExpression echo(QStringLiteral("<Book>\\s*<Book_Name>Echo</Book_Name>.*?</Book>"),
                                  QRegularExpression::DotMatchesEverythingOption);
    ASSERT_TRUE(toc.contains(echo));
    writeAt(tocPath, toc.remove(echo).toUtf8());
    const Run second = runAt(QDateTime(QDate(2026, 3, 4), QTime(9, 0)));
    EXPECT_EQ(second.bad, QStringList{QStringLiteral("Disk new=false since=2026-02-20")});
    EXPECT_EQ(second.mended, QStringList());  // Echo is no favourite any more
}

}  // namespace
