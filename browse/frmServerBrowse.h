#pragma once

#include "platform/ErrorReport.h"
#include "platform/MessageBoxes.h"

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class frmServerBrowse;
}

// The dialog in which the user walks drives and folders to a user preferred server
// folder. It tells at every folder change whether the folder shown is a server
// location (it directly holds "qx_selection.xml", in any letter case) and lets the
// user confirm only such a folder. Every opening starts from a freshly loaded dialog and
// hands its result back to the caller, who decides what the tab keeps of it.
class frmServerBrowse : public QDialog {
    Q_OBJECT
public:
    // What an opening leaves its caller.
    struct Result {
        // The location was accepted: after OK; also when a walk without a window ends
        // on a valid folder it could not confirm (see chooseFolder).
        bool locationValid = false;
        // The folder confirmed with OK (absolute, no trailing separator); empty when OK
        // was not pressed, and then the caller's server path stays as it was.
        QString serverPath;
    };

    // Error reports leave their text in errMsg (the library's gErrMsg).
    frmServerBrowse(qx::MessageBoxes& boxes, QString& errMsg, QWidget* parent = nullptr);
    ~frmServerBrowse() override;

    // Loads the dialog afresh and shows it modally; returns once it is closed (OK,
    // Cancel, Esc or the window's close button).
    Result showModal();
    // Without showing anything: loads afresh, walks to the folder as a user would
    // (its drive, then the folder), and presses OK when the folder is valid. A folder
    // that does not exist cannot be walked to: not valid.
    Result chooseFolder(const QString& folder);

    // While the dialog is open: whether the folder last checked is a valid location.
    // Written only by LocationValid.
    bool locationValid() const { return result_.locationValid; }

    // Esc and the window's close button act as Cancel.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    // Enter presses the focused button (there is no default button: Enter anywhere else
    // confirms nothing).
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Form_Load();
    void dlbDrive_Change();
    void dlbDir_Change();
    void flbFile_PathChange();
    void LocationValid(bool valid);
    void cmdOK_Click();
    void cmdCancel_Click();
    void cmdMore_Click();

    void load();
    // Reports into the caller's error message, with the dialog's boxes.
    qx::Reporter reporter() const;

    qx::MessageBoxes& boxes_;
    QString& errMsg_;
    std::unique_ptr<Ui::frmServerBrowse> ui;
    Result result_;
};
