#pragma once

// The tab's private side: its controls, its state and the procedures behind its events.
// Not installed; the library and its tests include it, a host never does.

#include "browse/frmServerBrowse.h"
#include "control/ctlClientTab.h"
#include "platform/Error.h"
#include "platform/ErrorReport.h"
#include "platform/MessageBoxes.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace Ui {
class ctlClientTab;
}
namespace qx {
class PendingWork;
}
class QRadioButton;

class ctlClientTabPrivate {
public:
    using ServerOption = ctlClientTab::ServerOption;

    ctlClientTabPrivate(ctlClientTab* tab, qx::MessageBoxes* boxes);
    ~ctlClientTabPrivate();
    ctlClientTabPrivate(const ctlClientTabPrivate&) = delete;
    ctlClientTabPrivate& operator=(const ctlClientTabPrivate&) = delete;

    // The private side of a tab, for the library and for tests that call its procedures
    // one at a time.
    static ctlClientTabPrivate& of(ctlClientTab& tab) { return *tab.d; }

    void UserControl_Initialize();
    void UserControl_Show();
    void cboSelArea_Click();

    QString GetSystemDir();

    void ServerOptionsInit();
    QString funLoadQXServer() const;
    void optButSDS_Click();
    void optButUPS_Click();
    void optButCD_Click();
    void cmdServerBrowse_Click();

    void cmdVerify_Click();
    void cmdCancelVerif_Click();
    void objVerifyFav_PercentDone(float afPercent, bool& bCancel);
    void objVerifyFav_StillWalking(bool& bCancel);
    void objVerifyFav_Waiting(qx::PendingWork& work);

    // Reports into the library's error message (gErrMsg), with the tab's boxes.
    qx::Reporter reporter() const;
    // The option Server_Change stores for what the tab shows (None: it stores nothing).
    ServerOption optionToStore() const;
    // The server folder stored for a chosen folder: one chosen inside a server's Docs
    // folder stands for the server itself. The cut is before the first "Docs" as written
    // (inside a folder's name too); in a path without one, before the last folder named
    // so in another letter case.
    static QString serverFolderOf(const QString& chosen);
    // Chooses an area from code; the area switch runs even when the item was chosen already.
    void selectArea(int index);
    // Runs a handler that leaves its errors to its caller on behalf of the user: nobody
    // above a click takes an error, so it is shown ("<number>: <description>", titled
    // with its source) instead of escaping into the event loop.
    void runForUser(void (ctlClientTabPrivate::*handler)());
    // Selects an option from code; its handler runs only when it was not selected.
    void selectOption(QRadioButton* option);
    // The option group is one tab stop: the selected option (any of them while none is).
    void updateOptionTabStop();
    // The Browse button's work, with the dialog either shown or walked without a window.
    void browseForServer(const std::function<frmServerBrowse::Result(frmServerBrowse&)>& useDialog);
    frmServerBrowse& browseDialog();

    ctlClientTab* const q;
    std::unique_ptr<Ui::ctlClientTab> ui;
    std::unique_ptr<qx::MessageBoxes> ownBoxes_;
    qx::MessageBoxes& boxes_;
    bool userMode_ = true;
    // One shared browse dialog, created the first time Browse needs it.
    std::unique_ptr<frmServerBrowse> serverBrowse_;
    bool bCancelVerif = false;
    std::optional<qx::Error> displayError_;
    bool verifying_ = false;
    QList<ctlClientTab::MovedFavorite> lastMoves_;
    bool quietStop_ = false;  // the host stops the run: the panel shows no more boxes
    // What the run is waiting for after its walk, while it waits: a stop reaches it at once.
    QPointer<qx::PendingWork> waitingFor_;
};
