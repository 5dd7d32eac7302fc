#include "AdminWindow.h"

#include "control/ctlClientTab.h"
#include "platform/Error.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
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
    QWidget::closeEvent(event);
    if (event->isAccepted())
        emit closed();
}

}  // namespace qx::host
