#pragma once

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
// user confirm only such a folder. The result goes back through gServerPath and
// gLocationValid; every opening starts from a freshly loaded dialog.
class frmServerBrowse : public QDialog {
    Q_OBJECT
public:
    explicit frmServerBrowse(qx::MessageBoxes& boxes, QWidget* parent = nullptr);
    ~frmServerBrowse() override;

    // Loads the dialog afresh and shows it modally; returns once it is closed (OK,
    // Cancel, Esc or the window's close button).
    void showModal();
    // Without showing anything: loads afresh, walks to the folder as a user would
    // (its drive, then the folder), and presses OK when the folder is valid. Returns
    // gLocationValid. A folder that does not exist cannot be walked to: false.
    bool chooseFolder(const QString& folder);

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
    // How a trapped error is told: " <number>: <description>", or the description alone.
    enum class Message { NumberAndDescription, DescriptionOnly };
    template <class Body>
    void trap(const char* procedure, Body&& body, Message message = Message::NumberAndDescription);

    qx::MessageBoxes& boxes_;
    std::unique_ptr<Ui::frmServerBrowse> ui;
};
