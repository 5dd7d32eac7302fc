#include "AdminWindow.h"

#include "control/ctlClientTab.h"
#include "platform/Error.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace qx::host {

namespace {
const QString kWindowTitle = QStringLiteral("QX Administration");
}

AdminWindow::AdminWindow(MessageBoxes& boxes, QWidget* parent) : QWidget(parent), boxes_(boxes)
{
    setObjectName(QStringLiteral("AdminWindow"));
    setWindowTitle(kWindowTitle);

    tabs_ = new QTabWidget(this);
    clientTab_ = new ctlClientTab(tabs_, &boxes_);
    clientTab_->setUserMode(true);
    tabs_->addTab(clientTab_, QStringLiteral("Client"));

    auto* buttons = new QDialogButtonBox(this);
    ok_ = buttons->addButton(QDialogButtonBox::Ok);
    cancel_ = buttons->addButton(QDialogButtonBox::Cancel);
    apply_ = buttons->addButton(QDialogButtonBox::Apply);
    apply_->setEnabled(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);
    layout->addWidget(buttons);

    connect(clientTab_, &ctlClientTab::OnServerChange, this, &AdminWindow::onServerChange);
    connect(clientTab_, &ctlClientTab::verificationEnded, this, [this] {
        if (!closeAfterRun_)
            return;
        closeAfterRun_ = false;
        close();
    });
    connect(ok_, &QPushButton::clicked, this, &AdminWindow::onOk);
    connect(cancel_, &QPushButton::clicked, this, &QWidget::close);
    connect(apply_, &QPushButton::clicked, this, &AdminWindow::apply);
}

void AdminWindow::onServerChange()
{
    apply_->setEnabled(true);
}

bool AdminWindow::apply()
{
    // The tab passes Server_Change's errors on to its host: the window shows them and
    // keeps Apply enabled, so the user can try again or cancel.
    try {
        clientTab_->Server_Change();
    } catch (...) {
        const Error e = currentError();
        boxes_.show(QStringLiteral("The server choice could not be stored.\n\n"
                                   "Error number: %1\nDescription: %2\nSource: %3")
                        .arg(e.number())
                        .arg(e.description(), e.source()),
                    kWindowTitle, BoxIcon::Critical, BoxButtons::Ok);
        return false;
    }
    apply_->setEnabled(false);
    return true;
}

void AdminWindow::onOk()
{
    // OK stores what Apply would; a choice that could not be stored keeps the window open.
    if (apply_->isEnabled() && !apply())
        return;
    close();
}

void AdminWindow::closeEvent(QCloseEvent* event)
{
    // However the window is closed (OK, Cancel, Esc, its frame, a signal), a running
    // verification stops first, at its next entry, and the window goes when it has.
    if (clientTab_->verificationRunning()) {
        event->ignore();
        closeAfterRun_ = true;
        clientTab_->stopVerification();
        return;
    }
    QWidget::closeEvent(event);
    if (event->isAccepted())
        emit closed();
}

bool AdminWindow::closeTopModal()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == this)
        return false;
    // A dialog's reject is its Esc; a message box closes with its escape button (No
    // for a question), the browse dialog as Cancel.
    if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->reject();
    else
        modal->close();
    return true;
}

void AdminWindow::terminate()
{
    if (!terminating_) {
        // A modal box runs its own event loop, which must return before the one below it
        // can: one box per tick, and any box that the stopping run still opens.
        terminating_ = new QTimer(this);
        connect(terminating_, &QTimer::timeout, this, [this] {
            if (!closeTopModal() && isVisible() && !closeAfterRun_)
                close();
        });
        terminating_->start(20);
    }
    if (!closeTopModal())
        close();
}

}  // namespace qx::host
