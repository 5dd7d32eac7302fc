/*
 * Checks GetInstallType, which decides from an install file in the system directory and from the
 * type of the drive that holds the default server. A file containing ServerLocation, ProductCount
 * and InstallDirectory, each in exactly this case, gives Full without asking the suite. No file
 * gives Client. A file missing a name asks the suite for the default server and its drive type,
 * and gives CD on a CD-ROM drive, otherwise Client. Failures show one box and give an empty
 * result.
 */
#include "TabFixture.h"

#include "platform/Error.h"

#include <optional>

using namespace qx::test;

namespace {

class InstallType : public TabTest {};

struct InstallCase {
    const char* name;
    std::optional<QByteArray> installFile;  // none: no file
    const char* defaultServer;
    const char* cdDriveName;  // the drive name the suite calls a CD-ROM drive
    const char* expected;
    // Whether any suite component is created; in these cases that happens exactly when a file
    // exists but lacks one of the three names.
    bool suiteAsked;
};

// The drive name looked up is the default server's first two characters: D:\x gives D:, a network
// path gives \\, and the one-character D gives D. Names are matched as substrings, so
// InstallDirectoryOld and ServerLocations count.
const InstallCase kInstallCases[] = {
    {"NoFileCdDefaultServer", std::nullopt, "D:\\Corvane", "D:", "Client", false},
    {"AllThreeNames", QByteArray("[Setup]\nServerLocation=x\nProductCount=2\nInstallDirectory=y\n"), "D:\\Corvane",
     "D:", "Full", false},
    {"NamesAnywhereAnyOrder", QByteArray("; InstallDirectoryOld\nxxProductCountyy ServerLocations"), "D:\\x",
     "D:", "Full", false},
    {"NameInLowerCaseOnlyCdDefault", QByteArray("serverlocation ProductCount InstallDirectory"), "D:\\Corvane",
     "D:", "CD", true},
    {"NameInLowerCaseOnlyFixedDefault", QByteArray("serverlocation ProductCount InstallDirectory"), "C:\\Corvane",
     "D:", "Client", true},
    {"ANameMissingCdDefault", QByteArray("ServerLocation ProductCount"), "d:\\Corvane", "d:", "CD", true},
    {"NetworkDefaultPath", QByteArray("[Setup]\n"), "\\\\srv\\corvane", "D:", "Client", true},
    {"NetworkPathTypedCdRomByTheSuite", QByteArray("[Setup]\n"), "\\\\srv\\corvane", "\\\\", "CD", true},
    {"OneCharacterDefaultServer", QByteArray("[Setup]\n"), "D", "D", "CD", true},
};

class InstallOutcome : public InstallType, public ::testing::WithParamInterface<InstallCase> {};

TEST_P(InstallOutcome, FollowsTheInstallFileAndTheDefaultServer)
{
    const InstallCase& c = GetParam();
    if (c.installFile)
        writeInstallFile(*c.installFile);
    state->defaultServer = QString::fromUtf8(c.defaultServer);
    // The case's drive name gets the CD type, and C: is always fixed, so a default server on C:
    // gives Client.
    state->driveTypes[QString::fromUtf8(c.cdDriveName)] = kCdType;
    state->driveTypes[QStringLiteral("C:")] = QStringLiteral("Fixed drive");

    makeTab();
    EXPECT_EQ(tab->GetInstallType(), QString::fromUtf8(c.expected));
    EXPECT_TRUE(boxes.boxes().isEmpty());
    EXPECT_EQ(state->totalCreated() > 0, c.suiteAsked);
    if (c.suiteAsked) {
        // Exactly two calls, in this order: the default server, then the type of its drive.
        EXPECT_EQ(state->calls,
                  QStringList({QStringLiteral("ServerSettings.GetQXDefaultServer"),
                               QStringLiteral("SystemInfo.GetDriveTypeForName")}));
    }
}

INSTANTIATE_TEST_SUITE_P(InstallType, InstallOutcome, ::testing::ValuesIn(kInstallCases),
                         [](const auto& test) { return std::string(test.param.name); });

// number is the error expected in the box; namesTheFile says whether the box text ends with the
// install file's path.
struct FailureCase {
    const char* name;
    QByteArray installFile;
    const char* failingComponent;  // empty: none
    long number;
    bool namesTheFile;
};

// An empty file fails by reading past its end. The other two cases read a file without the names,
// then fail to create the suite component they ask.
const FailureCase kFailureCases[] = {
    {"EmptyInstallFile", QByteArray(), "", qx::err::InputPastEndOfFile, true},
    {"ServerSettingsMissing", QByteArray("[Setup]\n"), "ServerSettings", qx::err::CannotCreateObject, false},
    {"SystemInformationMissing", QByteArray("[Setup]\n"), "SystemInfo", qx::err::CannotCreateObject, false},
};

class InstallFailure : public InstallType, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(InstallFailure, IsReportedWith1005AndGivesAnEmptyResult)
{
    const FailureCase& c = GetParam();
    // An empty name makes every creation succeed.
    if (*c.failingComponent)
        state->failCreate[QString::fromUtf8(c.failingComponent)] = c.number;
    writeInstallFile(c.installFile);
    state->defaultServer = QStringLiteral("D:\\Corvane");
    state->driveTypes[QStringLiteral("D:")] = kCdType;

    makeTab();
    EXPECT_EQ(tab->GetInstallType(), QString());
    ASSERT_EQ(boxes.boxes().size(), 1);
    const auto& box = boxes.boxes().first();
    // For the empty file the box text ends with ": " and the full path of QXInstall.ini in the
    // system directory.
    const QString file =
        c.namesTheFile ? QStringLiteral(": ") + systemDir.file(QStringLiteral("QXInstall.ini")) : QString();
    EXPECT_EQ(box.text,
              QStringLiteral("Error Finding the Install Type %1: ").arg(c.number) + qx::classicDescription(c.number)
                  + file);
    EXPECT_EQ(box.title, QStringLiteral("ctlClientTab GetInstallType()"));
    EXPECT_EQ(box.icon, qx::BoxIcon::Information);
    EXPECT_EQ(box.buttons, qx::BoxButtons::Ok);
}

INSTANTIATE_TEST_SUITE_P(InstallType, InstallFailure, ::testing::ValuesIn(kFailureCases),
                         [](const auto& test) { return std::string(test.param.name); });

// GetSystemDir must end in exactly one separator: the fixture's directory path is expected
// unchanged, and a suite directory without one gains a trailing slash.
TEST_F(InstallType, SystemDirectoryEndsWithOneSeparator)
{
    makeTab();
    EXPECT_EQ(ctlClientTabPrivate::of(*tab).GetSystemDir(), systemDir.path());
    state->systemDirectory = QStringLiteral("/opt/corvane/system");
    EXPECT_EQ(ctlClientTabPrivate::of(*tab).GetSystemDir(), QStringLiteral("/opt/corvane/system/"));
}

}  // namespace
