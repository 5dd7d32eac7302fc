#pragma once

#include "control/ctlClientTab.h"
#include "control/ctlClientTab_p.h"
#include "control/modGlobal.h"
#include "support/FakeSuite.h"
#include "support/ScriptedMessageBoxes.h"
#include "support/TempDir.h"
#include "support/WidgetTest.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

#include <memory>

namespace qx::test {

inline const QString kCdType = QStringLiteral("CD-ROM drive");

// A tab over an in-memory suite, with scripted message boxes and a system directory of
// its own, so that no test sees this machine's settings.
class TabTest : public WidgetTest {
protected:
    void SetUp() override
    {
        resetModGlobal();
        state->systemDirectory = systemDir.path();
    }
    void TearDown() override
    {
        tab.reset();
        WidgetTest::TearDown();
        resetModGlobal();
    }

    ctlClientTab& makeTab(bool userMode = true)
    {
        tab = std::make_unique<ctlClientTab>(nullptr, &boxes);
        tab->setUserMode(userMode);
        QObject::connect(tab.get(), &ctlClientTab::OnServerChange, tab.get(), [this] { ++serverChanges; });
        return *tab;
    }
    // Creates the tab and shows it, as the host does.
    ctlClientTab& shownTab()
    {
        makeTab();
        tab->show();
        return *tab;
    }
    void redisplay()
    {
        tab->hide();
        tab->show();
    }

    template <class T>
    T* child(const char* name) const
    {
        T* w = tab->findChild<T*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QRadioButton* option(const char* name) const { return child<QRadioButton>(name); }
    QString labelText(const char* name) const { return child<QLabel>(name)->text(); }
    QComboBox* areaList() const { return child<QComboBox>("cboSelArea"); }
    bool browseEnabled() const { return child<QPushButton>("cmdServerBrowse")->isEnabled(); }
    bool shown(const char* name) const { return !child<QWidget>(name)->isHidden(); }

    // Stored settings of an earlier session.
    void storeChoice(const QString& userServer, const QString& useType = {})
    {
        state->setUserServer(userServer);
        state->useType = useType;
    }
    // The install description file in the system directory.
    void writeInstallFile(const QByteArray& content) { systemDir.write(QStringLiteral("QXInstall.ini"), content); }
    // A drive of this machine, backed by a scratch folder; with the server files when asked.
    QString addDrive(QChar letter, const QString& type, bool serverFiles)
    {
        auto dir = std::make_unique<TempDir>();
        if (serverFiles) {
            dir->write(QStringLiteral("Corvane/QX_Server/Docs/index.htm"), "<html/>");
            dir->write(QStringLiteral("Corvane/QX_Server/Docs/QX_Selection.xml"), "<x/>");
        }
        const QString drive = QString(letter) + QLatin1Char(':');
        state->drives.set(letter, dir->path(), type);
        state->driveTypes[drive] = type;
        driveDirs.push_back(std::move(dir));
        return drive;
    }
    int callCount(const QString& call) const { return int(state->calls.count(call)); }
    QStringList boxTexts() const
    {
        QStringList texts;
        for (const auto& b : boxes.boxes())
            texts << b.text;
        return texts;
    }

    std::shared_ptr<FakeSuiteState> state = std::make_shared<FakeSuiteState>();
    suite::ScopedFactory scope{fakeFactory(state)};
    ScriptedMessageBoxes boxes;
    TempDir systemDir;
    std::vector<std::unique_ptr<TempDir>> driveDirs;
    std::unique_ptr<ctlClientTab> tab;
    int serverChanges = 0;
};

}  // namespace qx::test
