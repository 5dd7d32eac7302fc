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
    bool suiteAsked;
};

const InstallCase kInstallCases[] = {
    {"no file, CD default server", std::nullopt, "D:\\Corvane", "D:", "Client", false},
    {"all three names", QByteArray("[Setup]\nServerLocation=x\nProductCount=2\nInstallDirectory=y\n"), "D:\\Corvane",
     "D:", "Full", false},
    {"names anywhere, any order", QByteArray("; InstallDirectoryOld\nxxProductCountyy ServerLocations"), "D:\\x", "D:",
     "Full", false},
    {"name in lower case only, CD default", QByteArray("serverlocation ProductCount InstallDirectory"), "D:\\Corvane",
     "D:", "CD", true},
    {"name in lower case only, fixed default", QByteArray("serverlocation ProductCount InstallDirectory"),
     "C:\\Corvane", "D:", "Client", true},
    {"a name missing, CD default", QByteArray("ServerLocation ProductCount"), "d:\\Corvane", "d:", "CD", true},
    {"network default path", QByteArray("[Setup]\n"), "\\\\srv\\corvane", "D:", "Client", true},
    {"network path typed CD-ROM by the suite", QByteArray("[Setup]\n"), "\\\\srv\\corvane", "\\\\", "CD", true},
    {"one-character default server", QByteArray("[Setup]\n"), "D", "D", "CD", true},
};

TEST_F(InstallType, OutcomeTable)
{
    for (const InstallCase& c : kInstallCases) {
        SCOPED_TRACE(c.name);
        state = std::make_shared<FakeSuiteState>();
        state->systemDirectory = systemDir.path();
        qx::suite::ScopedFactory fakes(fakeFactory(state));
        QFile::remove(systemDir.file(QStringLiteral("QXInstall.ini")));
        if (c.installFile)
            writeInstallFile(*c.installFile);
        state->defaultServer = QString::fromUtf8(c.defaultServer);
        state->driveTypes[QString::fromUtf8(c.cdDriveName)] = kCdType;
        state->driveTypes[QStringLiteral("C:")] = QStringLiteral("Fixed drive");

        makeTab();
        EXPECT_EQ(tab->GetInstallType(), QString::fromUtf8(c.expected));
        EXPECT_TRUE(boxes.boxes().isEmpty());
        EXPECT_EQ(state->totalCreated() > 0, c.suiteAsked);
        if (c.suiteAsked) {
            EXPECT_EQ(state->calls, QStringList({QStringLiteral("ServerSettings.GetQXDefaultServer"),
                                                  QStringLiteral("SystemInfo.GetDriveTypeForName")}));
        }
        tab.reset();
    }
}

TEST_F(InstallType, FailuresAreReportedWith1005AndGiveAnEmptyResult)
{
    struct Case {
        const char* name;
        QByteArray installFile;
        const char* failingComponent;  // empty: none
        long number;
        bool namesTheFile;
    };
    const Case cases[] = {
        {"empty install file", QByteArray(), "", qx::err::InputPastEndOfFile, true},
        {"server settings missing", QByteArray("[Setup]\n"), "ServerSettings", qx::err::CannotCreateObject, false},
        {"system information missing", QByteArray("[Setup]\n"), "SystemInfo", qx::err::CannotCreateObject, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        state->failCreate.clear();
        if (*c.failingComponent)
            state->failCreate[QString::fromUtf8(c.failingComponent)] = c.number;
        writeInstallFile(c.installFile);
        state->defaultServer = QStringLiteral("D:\\Corvane");
        state->driveTypes[QStringLiteral("D:")] = kCdType;

        makeTab();
        EXPECT_EQ(tab->GetInstallType(), QString());
        ASSERT_EQ(boxes.boxes().size(), 1);
        const auto& box = boxes.boxes().first();
        const QString file = c.namesTheFile ? QStringLiteral(": ") + systemDir.file(QStringLiteral("QXInstall.ini")) : QString();
        EXPECT_EQ(box.text, QStringLiteral("Error Finding the Install Type %1: ").arg(c.number)
                                + qx::classicDescription(c.number) + file);
        EXPECT_EQ(box.title, QStringLiteral("ctlClientTab GetInstallType()"));
        EXPECT_EQ(box.icon, qx::BoxIcon::Information);
        EXPECT_EQ(box.buttons, qx::BoxButtons::Ok);
        tab.reset();
    }
}

TEST_F(InstallType, SystemDirectoryEndsWithOneSeparator)
{
    makeTab();
    EXPECT_EQ(ClientTabProbe::GetSystemDir(*tab), systemDir.path());
    state->systemDirectory = QStringLiteral("/opt/corvane/system");
    EXPECT_EQ(ClientTabProbe::GetSystemDir(*tab), QStringLiteral("/opt/corvane/system/"));
}

}  // namespace
