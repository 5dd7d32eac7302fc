// A bad link says whether its file is missing or whether its test failed, and why: the
// report entry's verdict, the same with tests made ahead as one at a time.
#include "VerifyFixture.h"

#include "suite/SuiteFactory.h"
#include "support/Permissions.h"

#include <QMap>

namespace {

// What the report on disk says of each entry: "OK", "missing" or "unchecked: <reason>".
QMap<QString, QString> verdictsOnDisk(const QString& reportXmlPath)
{
    // A failed load is recorded as a test failure but does not stop the function.
    qx::xml::Document doc;
    EXPECT_TRUE(doc.load(QString(reportXmlPath).replace(QLatin1Char(0x5c), QLatin1Char(0x2f)), qx::ReadLimits{}));
    QMap<QString, QString> verdicts;
    // An absolute path from the document root; when the node is absent, the loop runs over an
    // empty list and the map stays empty.
    const qx::xml::Node links = doc.selectSingleNode(QStringLiteral("/QX_VerifyReport/QX_ReportLinks"));
    for (const qx::xml::Node& link : links.isNull() ? QList<qx::xml::Node>() : links.childNodes()) {
        const QString status = link.childElement(QStringLiteral("Status")).text();
        // The verdict attribute, or "(none)" when it is absent; a reason attribute, if present,
        // follows after ": ".
        QString said = link.attribute(QStringLiteral("verdict")).value_or(QStringLiteral("(none)"));
        if (const std::optional<QString> reason = link.attribute(QStringLiteral("reason")))
            said += QStringLiteral(": ") + *reason;
        // Worked cases: Status "OK" without a verdict gives "OK"; "Bad" with verdict "missing"
        // gives "Bad missing"; "Bad" with "unchecked" and reason "Permission denied" gives "Bad
        // unchecked: Permission denied". Entries are keyed by Link_Name, so a later entry of the
        // same name replaces an earlier one.
        verdicts[link.childElement(QStringLiteral("Link_Name")).text()] = status == QLatin1String("OK")
            ? (said == QLatin1String("(none)") ? status : status + said)
            : status + QLatin1Char(' ') + said;
    }
    return verdicts;
}

class VerdictTest : public CVerifyUserFavTest, public ::testing::WithParamInterface<int> {
protected:
    QMap<QString, QString> runAndRead()
    {
        // The parameter, 1 or 16, is the number of tests the suite factory says may be in flight,
        // so tests made one at a time and tests made ahead must give the same verdicts.
        const int inFlight = GetParam();
        qx::suite::factory().testsInFlight = [inFlight] { return inFlight; };
        auto engine = make();
        EXPECT_TRUE(run(*engine)) << errMsg.toStdString();
        return verdictsOnDisk(engine->reportXmlPath());
    }
};

TEST_P(VerdictTest, ABadLinkIsMissingOrUncheckedWithItsReason)
{
    writeFav(QStringLiteral("here.htm"), "x");
    writeFav(QStringLiteral("plain.txt"), "x");
    // A folder named by an htm link counts as missing, not as found.
    QDir().mkpath(fav + QStringLiteral("folder"));
    // A symbolic link to itself: resolving it fails with too many levels of links, so the test
    // gets no answer and the link is unchecked rather than missing.
    QFile::link(fav + QStringLiteral("loop"), fav + QStringLiteral("loop"));
    writeToc(linkEntry("Here", "htm", "here.htm") + linkEntry("Gone", "htm", "gone.htm")
             + linkEntry("Folder", "htm", "folder") + linkEntry("Below a file", "htm", "plain.txt\\x.htm")
             + linkEntry("Web", "htm", "http://example.invalid/x.htm") + linkEntry("Empty", "FullLink", "")
             + linkEntry("Loop", "htm", "loop"));
    const QMap<QString, QString> expected{
        {QStringLiteral("Here"), QStringLiteral("OK")},
        {QStringLiteral("Gone"), QStringLiteral("Bad missing")},
        {QStringLiteral("Folder"), QStringLiteral("Bad missing")},
        {QStringLiteral("Below a file"), QStringLiteral("Bad missing")},
        {QStringLiteral("Web"), QStringLiteral("Bad missing")},
        {QStringLiteral("Empty"), QStringLiteral("Bad missing")},
        // A link that leads round in a circle: the test could not reach an answer.
        {QStringLiteral("Loop"), QStringLiteral("Bad unchecked: Too many levels of symbolic links")},
    };
    EXPECT_EQ(runAndRead(), expected);
}

// Names each instance by its parameter: 1 becomes OneAtATime, anything else TestsInFlight.
INSTANTIATE_TEST_SUITE_P(Verify, VerdictTest, ::testing::Values(1, 16), [](const ::testing::TestParamInfo<int>& p) {
    return p.param == 1 ? std::string("OneAtATime") : std::string("TestsInFlight");
});

class VerdictPermissionsTest : public VerdictTest {};

TEST_P(VerdictPermissionsTest, AFileInAFolderThatMayNotBeSearchedIsUncheckedNotMissing)
{
    if (!qx::test::permissionsBind())
        GTEST_SKIP() << qx::test::kPermissionsRunAsUser;
    writeFav(QStringLiteral("locked/page.htm"), "x");
    writeToc(linkEntry("Locked", "htm", "locked\\page.htm") + linkEntry("Locked and gone", "htm", "locked\\no.htm"));
    // Taking the search bit off the folder stops names inside it from being looked up, so neither
    // the existing page nor the absent one can be found or ruled out.
    QFile::setPermissions(fav + QStringLiteral("locked"), QFile::ReadOwner | QFile::WriteOwner);
    const QMap<QString, QString> verdicts = runAndRead();
    // Search permission is given back before the comparison so the scratch folder can be cleaned
    // up.
    QFile::setPermissions(fav + QStringLiteral("locked"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Whether either file is there cannot be told.
    const QMap<QString, QString> expected{
        {QStringLiteral("Locked"), QStringLiteral("Bad unchecked: Permission denied")},
        {QStringLiteral("Locked and gone"), QStringLiteral("Bad unchecked: Permission denied")},
    };
    EXPECT_EQ(verdicts, expected);
}

INSTANTIATE_TEST_SUITE_P(Verify, VerdictPermissionsTest, ::testing::Values(1, 16),
                         [](const ::testing::TestParamInfo<int>& p) {
                             return p.param == 1 ? std::string("OneAtATime") : std::string("TestsInFlight");
                         });

}  // namespace
