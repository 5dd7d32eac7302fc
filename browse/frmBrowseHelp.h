#pragma once

#include "platform/ErrorReport.h"
#include "platform/MessageBoxes.h"

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class frmBrowseHelp;
}

// A small pop-up telling where a user preferred server folder is found, without a title
// bar. None of its controls takes the focus, so the pop-up gets every key itself; it
// closes on a click anywhere on it and on any key that produces a character.
class frmBrowseHelp : public QDialog {
    Q_OBJECT
public:
    // Error reports leave their text in errMsg (the library's gErrMsg).
    frmBrowseHelp(qx::MessageBoxes& boxes, QString& errMsg, QWidget* parent = nullptr);
    ~frmBrowseHelp() override;

    // Loads the texts and shows the pop-up modally; returns once it is closed.
    void showModal();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    void Form_KeyPress();
    void Form_Click();
    void FraHelp_Click();
    void lblTitle_Click();
    void lblText_Click();

    void clicked(QObject* target);
    // Reports into the caller's error message, with the pop-up's boxes.
    qx::Reporter reporter() const;

    qx::MessageBoxes& boxes_;
    QString& errMsg_;
    std::unique_ptr<Ui::frmBrowseHelp> ui;
    QObject* pressed_ = nullptr;  // where the mouse button went down: a click ends there
};
