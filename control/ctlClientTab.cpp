#include "ctlClientTab.h"
#include "ctlClientTab_p.h"

#include "QtMessageBoxes.h"
#include "browse/frmServerBrowse.h"
#include "control/modGlobal.h"
#include "forms/StyleFit.h"
#include "forms/TwipGeometry.h"
#include "platform/Error.h"
#include "platform/ErrorReport.h"
#include "platform/StringTable.h"
#include "platform/files/FileSystem.h"
#include "platform/files/TrailingSeparator.h"
#include "platform/process/PendingWork.h"
#include "suite/SuiteFactory.h"
#include "verify/VerificationRun.h"

#include "ui_ctlClientTab.h"

#include <algorithm>

#include <QComboBox>
#include <QCoreApplication>
#include <QRadioButton>
#include <QScopeGuard>
#include <QShowEvent>

using qx::LoadResString;

namespace {

const QString kCdDriveType = QStringLiteral("CD-ROM drive");
const QString kInstallFile = QStringLiteral("QXInstall.ini");
const QString kCdServerFolder = QStringLiteral("\\Corvane\\QX_Server\\");

bool sameText(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

}  // namespace

ctlClientTabPrivate::ctlClientTabPrivate(ctlClientTab* tab, qx::MessageBoxes* boxes)
    : q(tab),
      ui(std::make_unique<Ui::ctlClientTab>()),
      ownBoxes_(boxes ? nullptr : std::make_unique<qx::QtMessageBoxes>(tab)),
      boxes_(boxes ? *boxes : *ownBoxes_)
{
}

ctlClientTabPrivate::~ctlClientTabPrivate() = default;

ctlClientTab::ctlClientTab(QWidget* parent, qx::MessageBoxes* boxes)
    : QWidget(parent), d(std::make_unique<ctlClientTabPrivate>(this, boxes))
{
    d->ui->setupUi(this);
    // A Designer file holds whole point sizes only; the page's font is Tahoma 8.25 pt.
    QFont pageFont = font();
    pageFont.setPointSizeF(8.25);
    setFont(pageFont);
    qx::placeAtLogicalDpi(this);

    // An option's handler runs whenever it becomes selected, by the user or from code, and
    // never when it is selected already: one path, so nothing runs twice and a click on the
    // selected option (which changes nothing) runs nothing.
    ctlClientTabPrivate* const p = d.get();
    const auto onSelected = [this, p](QRadioButton* option, void (ctlClientTabPrivate::*handler)()) {
        connect(option, &QRadioButton::toggled, this, [this, p, handler](bool checked) {
            p->updateOptionTabStop();
            if (!checked)
                return;
            (p->*handler)();
            emit choiceShown();
        });
    };
    onSelected(p->ui->optButSDS, &ctlClientTabPrivate::optButSDS_Click);
    onSelected(p->ui->optButUPS, &ctlClientTabPrivate::optButUPS_Click);
    onSelected(p->ui->optButCD, &ctlClientTabPrivate::optButCD_Click);
    connect(p->ui->cmdServerBrowse, &QPushButton::clicked, this, [p] { p->cmdServerBrowse_Click(); });
    connect(p->ui->cboSelArea, &QComboBox::activated, this,
            [p] { p->runForUser(&ctlClientTabPrivate::cboSelArea_Click); });
    connect(p->ui->cmdVerify, &QPushButton::clicked, this, [p] { p->cmdVerify_Click(); });
    connect(p->ui->cmdCancelVerif, &QPushButton::clicked, this,
            [p] { p->runForUser(&ctlClientTabPrivate::cmdCancelVerif_Click); });

    p->UserControl_Initialize();
    p->updateOptionTabStop();
    // With the captions in place: nothing smaller than the running style draws it.
    qx::fitControlsToStyle(this);
}

ctlClientTab::~ctlClientTab() = default;

void ctlClientTab::setUserMode(bool userMode)
{
    d->userMode_ = userMode;
}

bool ctlClientTab::userMode() const
{
    return d->userMode_;
}

qx::MessageBoxes& ctlClientTab::messageBoxes() const
{
    return d->boxes_;
}

const std::optional<qx::Error>& ctlClientTab::displayError() const
{
    return d->displayError_;
}

bool ctlClientTab::verificationRunning() const
{
    return d->verifying_;
}

qx::Reporter ctlClientTabPrivate::reporter() const
{
    return {boxes_, gErrMsg};
}

// ---------------------------------------------------------------------------------------
// Creation, display and the area switch

void ctlClientTabPrivate::UserControl_Initialize()
{
    // Captions after the failing one keep their design-time text.
    qx::reportErrors(reporter().withText(1001, QStringLiteral("ctlClientTab UserControl_Initialize")), [&] {
        ui->lblArea->setText(LoadResString(101));
        ui->lblNote->setText(LoadResString(102));
        ui->fraServerSelect->setTitle(LoadResString(103));
        ui->lblUse->setText(LoadResString(104));
        ui->lblPathCaption->setText(LoadResString(109));
        ui->optButSDS->setText(LoadResString(105));
        ui->optButCD->setText(LoadResString(107));
        ui->optButUPS->setText(LoadResString(106));
        ui->cmdServerBrowse->setText(LoadResString(108));

        ui->cboSelArea->addItem(LoadResString(112));
        ui->cboSelArea->addItem(LoadResString(113));
        // No area is chosen until the control is shown.
        ui->cboSelArea->setCurrentIndex(-1);

        ui->cmdVerify->setText(LoadResString(116));
        ui->cmdCancelVerif->setText(LoadResString(117));
        ui->lblVeriffav->setText(LoadResString(118));
        ui->fraVerifyUserFav->setTitle(LoadResString(118));
        ui->lblpath->setText(LoadResString(119));

        ui->cmdCancelVerif->setEnabled(false);
    });
}

void ctlClientTab::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only a change to visible counts; a window system re-showing a restored window does not.
    if (!event->spontaneous())
        d->UserControl_Show();
}

void ctlClientTabPrivate::UserControl_Show()
{
    // A failing step ends the display without a message (noted for the host and in the
    // debug log).
    displayError_.reset();
    displayError_ = qx::silenceErrors("ctlClientTab UserControl_Show", [&] {
        const auto favorites = qx::suite::createFavoritesFolder();
        if (!userMode_)
            return;
        ui->lblfavpath->setText(favorites->Location());
        ui->lblServerPath->setText(funLoadQXServer());
        ServerOptionsInit();
        selectArea(0);
    });
}

void ctlClientTab::showDefaultArea()
{
    d->ui->cboSelArea->setCurrentIndex(0);
    d->ui->fraVerifyUserFav->setVisible(false);
    d->ui->fraServerSelect->setVisible(true);
}

void ctlClientTabPrivate::selectArea(int index)
{
    // Setting the index of the list does not notify when the item is chosen already.
    ui->cboSelArea->setCurrentIndex(index);
    cboSelArea_Click();
}

void ctlClientTabPrivate::runForUser(void (ctlClientTabPrivate::*handler)())
{
    qx::reportErrors([this](const qx::Error& e) { reporter().reportNumber(e.source(), e, qx::BoxIcon::Information); },
                     [&] { (this->*handler)(); });
}

void ctlClientTabPrivate::cboSelArea_Click()
{
    qx::passOnErrors(QStringLiteral("ctlClientTab cboSelArea_Click"), [&] {
        const QString chosen = ui->cboSelArea->currentText();
        if (chosen == LoadResString(112)) {
            ui->fraVerifyUserFav->setVisible(false);
            ui->fraServerSelect->setVisible(true);
        }
        if (chosen == LoadResString(113)) {
            ui->fraVerifyUserFav->setVisible(true);
            ui->fraServerSelect->setVisible(false);
        }
        if (!gLocationValid)
            ServerOptionsInit();
    });
}

// ---------------------------------------------------------------------------------------
// Install type

QString ctlClientTabPrivate::GetSystemDir()
{
    // ignore: a failing statement is skipped
    QString folder;
    QString result;
    qx::ignoreErrors([&] { folder = qx::suite::systemDirectory(); }, "ctlClientTab GetSystemDir");
    qx::ignoreErrors(
        [&] {
            if (!folder.isEmpty())
                result = qx::withTrailingSeparator(folder, QLatin1Char('\\'));
        },
        "ctlClientTab GetSystemDir");
    return result;
}

QString ctlClientTab::GetInstallType()
{
    // Every step that can fail comes before the result is set.
    QString result;
    qx::reportErrors(d->reporter().withText(1005, QStringLiteral("ctlClientTab GetInstallType()")), [&] {
        const qx::FileSystem fileSystem = qx::suite::createFileSystem();
        const QString installFile = d->GetSystemDir() + kInstallFile;
        if (fileSystem.FileExists(installFile)) {
            // Single-byte text; the three names are plain ASCII.
            const QString content = QString::fromLatin1(fileSystem.ReadAll(installFile));
            if (content.contains(QLatin1String("ServerLocation")) && content.contains(QLatin1String("ProductCount"))
                && content.contains(QLatin1String("InstallDirectory")))
                result = QStringLiteral("Full");
            if (result != QLatin1String("Full")) {
                const auto serverSettings = qx::suite::createServerSettings();
                const auto systemInfo = qx::suite::createSystemInfo();
                QString drive = serverSettings->GetQXDefaultServer().left(2);
                result = systemInfo->GetDriveTypeForName(drive) == kCdDriveType ? QStringLiteral("CD")
                                                                                : QStringLiteral("Client");
            }
        }
        if (result.isEmpty())
            result = QStringLiteral("Client");
    });
    return result;
}

// ---------------------------------------------------------------------------------------
// Server selection

QString ctlClientTabPrivate::funLoadQXServer() const
{
    // After an error the result stays empty.
    QString result;
    qx::reportErrors(reporter().withText(1020, QStringLiteral("ctlClient funLoadQXServer")), [&] {
        const auto serverSettings = qx::suite::createServerSettings();
        if (serverSettings)
            result = serverSettings->GetQXServer();
    });
    return result;
}

void ctlClientTabPrivate::selectOption(QRadioButton* option)
{
    // Selecting runs the option's handler through its toggled signal.
    if (!option->isChecked())
        option->setChecked(true);
}

void ctlClientTabPrivate::updateOptionTabStop()
{
    // Tab reaches the group at its selected option and leaves it at the next control; the
    // arrow keys move within it (and select, as a click does).
    const QList<QRadioButton*> options{ui->optButSDS, ui->optButUPS, ui->optButCD};
    const bool anySelected =
        std::any_of(options.begin(), options.end(), [](QRadioButton* o) { return o->isChecked(); });
    for (QRadioButton* option : options)
        option->setFocusPolicy(!anySelected || option->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
}

void ctlClientTabPrivate::ServerOptionsInit()
{
    qx::passOnErrors(QStringLiteral("ctlClient ServerOptionsInit"), [&] {
        const auto settingsStore = qx::suite::createSettingsStore();
        const auto serverSettings = qx::suite::createServerSettings();
        using qx::suite::kCorvaneKey;
        using qx::suite::kHKeyCurrentUser;
        using qx::suite::kUserServerValue;

        const QString userServer = serverSettings->vGetValueName(kHKeyCurrentUser, kCorvaneKey, kUserServerValue);
        QString mode;
        if (userServer.isEmpty()) {
            // First run: the install type decides.
            serverSettings->SetValueName(kHKeyCurrentUser, kCorvaneKey, kUserServerValue, QStringLiteral("False"));
            settingsStore->setUseType(q->GetInstallType());
            mode = settingsStore->UseType();
        } else if (sameText(userServer, QStringLiteral("False"))) {
            mode = QStringLiteral("full");
        } else if (sameText(userServer, QStringLiteral("True"))) {
            mode = sameText(settingsStore->UseType(), QStringLiteral("cd")) ? QStringLiteral("cd")
                                                                            : QStringLiteral("user");
        }

        QRadioButton* option = ui->optButSDS;
        if (sameText(mode, QStringLiteral("user")))
            option = ui->optButUPS;
        else if (sameText(mode, QStringLiteral("cd")))
            option = ui->optButCD;
        selectOption(option);
        ui->cmdServerBrowse->setEnabled(option == ui->optButUPS);
    });
}

void ctlClientTabPrivate::optButSDS_Click()
{
    qx::reportErrors(reporter().withText(1002, QStringLiteral("ctlClientTab optButSDS_Click")), [&] {
        const auto serverSettings = qx::suite::createServerSettings();
        const QString defaultServer = serverSettings->GetQXDefaultServer();
        ui->lblServerPath->setText(defaultServer);
        gServerPath = defaultServer;
        gUseUserServer = false;
        if (!sameText(funLoadQXServer(), gServerPath))
            emit q->OnServerChange();
        ui->cmdServerBrowse->setEnabled(false);
    });
}

void ctlClientTabPrivate::optButUPS_Click()
{
    // The path stays as it is until a location is browsed to.
    qx::reportErrors(reporter().withText(1003, QStringLiteral("ctlClientTab optButUPS_Click")),
                     [&] { ui->cmdServerBrowse->setEnabled(true); });
}

void ctlClientTabPrivate::optButCD_Click()
{
    qx::reportErrors(reporter().withText(1004, QStringLiteral("ctlClientTab optButCD_Click")), [&] {
        const auto systemInfo = qx::suite::createSystemInfo();
        const qx::FileSystem fileSystem = qx::suite::createFileSystem();
        QString found;
        for (char letter = 'A'; letter <= 'Z' && found.isEmpty(); ++letter) {
            QString drive = QLatin1Char(letter) + QStringLiteral(":");
            if (systemInfo->GetDriveTypeForName(drive) != kCdDriveType)
                continue;
            const QString docs = drive + kCdServerFolder + QStringLiteral("Docs\\");
            const bool hasIndex = fileSystem.FileExists(docs + QStringLiteral("index.htm"));
            const bool hasSelection = fileSystem.FileExists(docs + QStringLiteral("QX_Selection.xml"));
            if (hasIndex && hasSelection)
                found = drive;
        }
        if (!found.isEmpty()) {
            gServerPath = found + kCdServerFolder;
            gUseUserServer = true;
            ui->lblServerPath->setText(gServerPath);
            ui->cmdServerBrowse->setEnabled(false);
            emit q->OnServerChange();
        } else {
            boxes_.inform(LoadResString(2001), QString());
            // Back to the stored choice; when that is the CD again, nothing runs a second time.
            ServerOptionsInit();
        }
    });
}

frmServerBrowse& ctlClientTabPrivate::browseDialog()
{
    if (!serverBrowse_)
        serverBrowse_ = std::make_unique<frmServerBrowse>(boxes_, gErrMsg, q);
    return *serverBrowse_;
}

void ctlClientTabPrivate::cmdServerBrowse_Click()
{
    browseForServer([](frmServerBrowse& dialog) { return dialog.showModal(); });
}

void ctlClientTabPrivate::browseForServer(const std::function<frmServerBrowse::Result(frmServerBrowse&)>& useDialog)
{
    // Reported under the Browse button's title.
    qx::reportErrors(reporter().withText(1006, QStringLiteral("ctlClientTab cmdServerBrowse_Click")), [&] {
        // The tab keeps what the dialog answered: the area switch reads it too, and a
        // folder not confirmed leaves the path chosen before.
        const frmServerBrowse::Result result = useDialog(browseDialog());
        gLocationValid = result.locationValid;
        if (!result.serverPath.isEmpty())
            gServerPath = result.serverPath;
        if (gLocationValid) {
            gUseUserServer = true;
            emit q->OnServerChange();
            ui->lblServerPath->setText(gServerPath);
            emit q->choiceShown();
        }
    });
}

void ctlClientTab::Server_Change()
{
    // What was stored before a failure stays stored.
    qx::passOnErrors(QStringLiteral("ctlClientTab Server_Change"), [&] {
        const auto serverSettings = qx::suite::createServerSettings();
        gServerPath = ctlClientTabPrivate::serverFolderOf(gServerPath);
        const auto settingsStore = qx::suite::createSettingsStore();
        using qx::suite::kCorvaneKey;
        using qx::suite::kHKeyCurrentUser;
        using qx::suite::kUserServerValue;

        switch (d->optionToStore()) {
        case ServerOption::UserPreferred:
            settingsStore->setUseType(QStringLiteral("Client"));
            serverSettings->SetQXServer(gServerPath, true);
            break;
        case ServerOption::ServerCd:
            settingsStore->setUseType(QStringLiteral("CD"));
            serverSettings->SetQXServer(gServerPath, true);
            serverSettings->SetValueName(kHKeyCurrentUser, kCorvaneKey, kUserServerValue, QStringLiteral("True"));
            break;
        case ServerOption::SystemDefault:
            settingsStore->setUseType(GetInstallType());
            serverSettings->SetValueName(kHKeyCurrentUser, kCorvaneKey, kUserServerValue, QStringLiteral("False"));
            break;
        case ServerOption::None: break;
        }
        d->ui->lblServerPath->setText(gServerPath);
    });
}

// ---------------------------------------------------------------------------------------
// Choices without a window

bool ctlClientTab::chooseSystemDefault()
{
    d->selectOption(d->ui->optButSDS);
    return d->ui->optButSDS->isChecked() && !gUseUserServer;
}

bool ctlClientTab::chooseServerCD()
{
    d->selectOption(d->ui->optButCD);
    return d->ui->optButCD->isChecked() && gUseUserServer;
}

bool ctlClientTab::chooseUserServer(const QString& folder)
{
    d->selectOption(d->ui->optButUPS);
    if (!d->ui->optButUPS->isChecked() || !d->ui->cmdServerBrowse->isEnabled())
        return false;
    bool accepted = false;
    d->browseForServer([&](frmServerBrowse& dialog) {
        const frmServerBrowse::Result result = dialog.chooseFolder(folder);
        accepted = result.locationValid;
        return result;
    });
    return accepted && gLocationValid && gUseUserServer && d->ui->optButUPS->isChecked();
}

ctlClientTab::ServerOption ctlClientTab::selectedOption() const
{
    if (d->ui->optButSDS->isChecked())
        return ServerOption::SystemDefault;
    if (d->ui->optButUPS->isChecked())
        return ServerOption::UserPreferred;
    if (d->ui->optButCD->isChecked())
        return ServerOption::ServerCd;
    return ServerOption::None;
}

QString ctlClientTab::selectedOptionName() const
{
    switch (selectedOption()) {
    case ServerOption::SystemDefault: return QStringLiteral("system default");
    case ServerOption::UserPreferred: return QStringLiteral("user preferred");
    case ServerOption::ServerCd: return QStringLiteral("CD-ROM");
    case ServerOption::None: break;
    }
    return {};
}

ctlClientTabPrivate::ServerOption ctlClientTabPrivate::optionToStore() const
{
    // A user server is stored only with the option that found it; the system default
    // only once no user server is held.
    const ServerOption option = q->selectedOption();
    if (gUseUserServer)
        return option == ServerOption::UserPreferred || option == ServerOption::ServerCd ? option : ServerOption::None;
    return option == ServerOption::SystemDefault ? option : ServerOption::None;
}

QString ctlClientTabPrivate::serverFolderOf(const QString& chosen)
{
    const QLatin1String docsName("Docs");
    qsizetype docs = chosen.indexOf(docsName);
    if (docs < 0) {
        // A server's Docs folder is found in any letter case (a share from Windows may
        // say "docs" or "DOCS"), so the cut is made in any: before the last folder of
        // that name, never inside another folder's name ("mydocs" holds no server).
        qsizetype start = 0;
        for (qsizetype i = 0; i <= chosen.size(); ++i) {
            if (i < chosen.size() && chosen[i] != QLatin1Char('/') && chosen[i] != QLatin1Char('\\'))
                continue;
            if (QStringView(chosen).sliced(start, i - start).compare(docsName, Qt::CaseInsensitive) == 0)
                docs = start;
            start = i + 1;
        }
    }
    return docs >= 0 ? chosen.left(docs) : chosen;
}

// No handler: errors go to the caller.
bool ctlClientTab::showsStoredChoice() const
{
    const ServerOption option = d->optionToStore();
    if (option == ServerOption::None)
        return true;
    const auto serverSettings = qx::suite::createServerSettings();
    // The stored choice as the display reads it back.
    const bool storedUser = sameText(
        serverSettings->vGetValueName(qx::suite::kHKeyCurrentUser, qx::suite::kCorvaneKey, qx::suite::kUserServerValue),
        QStringLiteral("True"));
    if (option == ServerOption::SystemDefault)
        return !storedUser;
    const bool storedCd = storedUser && sameText(qx::suite::createSettingsStore()->UseType(), QStringLiteral("cd"));
    return storedUser && storedCd == (option == ServerOption::ServerCd)
        && ctlClientTabPrivate::serverFolderOf(gServerPath) == serverSettings->GetQXServer();
}

// ---------------------------------------------------------------------------------------
// Verification panel

void ctlClientTabPrivate::cmdVerify_Click()
{
    verifying_ = true;
    ui->cmdVerify->setEnabled(false);
    ui->cmdCancelVerif->setEnabled(true);
    // The sequence reports its own errors (1022 under this button's title).
    VerificationRun verification(boxes_, gErrMsg);
    verification.PercentDone = [this](float percent, bool& cancel) { objVerifyFav_PercentDone(percent, cancel); };
    verification.StillWalking = [this](bool& cancel) { objVerifyFav_StillWalking(cancel); };
    verification.Waiting = [this](qx::PendingWork& work) { objVerifyFav_Waiting(work); };
    verification.terminationShown = [this] { return !quietStop_; };
    lastMoves_.clear();
    const VerificationRun::Outcome outcome = verification.run();
    for (const CVerifyUserFav::FoundMove& m : outcome.moves)
        lastMoves_.append({m.location, m.name, m.oldPath, m.newPath, m.high, m.favoritesFile, m.reference, m.type});
    // Back to idle after an error too: a Verify button left disabled could never be used
    // again for the life of the page.
    ui->cmdVerify->setEnabled(true);
    ui->pgbarProgress->setRange(0, 100);
    ui->pgbarProgress->setToolTip(QString());
    ui->pgbarProgress->setValue(0);
    ui->cmdCancelVerif->setEnabled(false);
    bCancelVerif = false;
    quietStop_ = false;
    verifying_ = false;
    emit q->verificationEnded();
}

const QList<ctlClientTab::MovedFavorite>& ctlClientTab::lastMoves() const
{
    return d->lastMoves_;
}

void ctlClientTab::stopVerification()
{
    if (!d->verifying_)
        return;
    d->quietStop_ = true;
    d->bCancelVerif = true;
    if (d->waitingFor_)
        d->waitingFor_->requestStop();
}

void ctlClientTabPrivate::cmdCancelVerif_Click()
{
    // no trap: an error goes to the caller
    // While the report is being made, its style sheet and saves stop at once, not only
    // once the box is answered: the run ends cancelled either way.
    if (waitingFor_)
        waitingFor_->requestStop();
    boxes_.inform(LoadResString(2010), QString());
    bCancelVerif = true;
}

void ctlClientTabPrivate::objVerifyFav_PercentDone(float afPercent, bool& bCancel)
{
    // Passed on to the engine, which reports it.
    qx::passOnErrors(QStringLiteral("ctlClient::objVerifyFav_PercentDone() "), [&] {
        ui->pgbarProgress->setValue(qRound(afPercent));
        // The only moment of a run at which a click on Cancel verification is seen.
        QCoreApplication::processEvents();
        bCancel = bCancelVerif;
    });
}

void ctlClientTabPrivate::objVerifyFav_StillWalking(bool& bCancel)
{
    // Passed on to the engine, which reports it.
    qx::passOnErrors(QStringLiteral("ctlClient::objVerifyFav_StillWalking() "), [&] {
        // Within a long book: the page stays drawn, and Cancel verification or a close
        // stops the walk there rather than after the book.
        QCoreApplication::processEvents();
        bCancel = bCancelVerif;
    });
}

void ctlClientTabPrivate::objVerifyFav_Waiting(qx::PendingWork& work)
{
    // Passed on to the engine, which reports it.
    qx::passOnErrors(QStringLiteral("ctlClient::objVerifyFav_Waiting() "), [&] {
        // The walk is over and the report is being made: the bar says so, instead of
        // standing at its end for as long as that takes.
        ui->pgbarProgress->setRange(0, 0);
        ui->pgbarProgress->setToolTip(LoadResString(3002));
        // The page stays drawn and Cancel verification and a close are seen at once: the
        // events are handled until the work has finished, and a stop reaches it from
        // their handlers (waitingFor_).
        waitingFor_ = &work;
        const auto forget = qScopeGuard([this] { waitingFor_ = nullptr; });
        if (bCancelVerif)
            work.requestStop();
        work.waitHandlingEvents();
    });
}
