#include "AdminWindow.h"

#include "DisplayFailure.h"
#include "MoveReviewDialog.h"

#include "control/ctlClientTab.h"
#include "platform/Error.h"
#include "platform/ErrorReport.h"
#include "suite/SuiteFactory.h"
#include "verify/repair/FavoritesRepair.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace qx::host {

namespace {

const QString kWindowTitle = QStringLiteral("QX Administration");

// A screen reader takes a plain top-level widget for a filler, not for the application's
// window: the window is told to be a frame (a top-level window), named by its title.
QAccessibleInterface* windowAccessible(const QString& className, QObject* object)
{
    if (className != QLatin1String(AdminWindow::staticMetaObject.className()) || !object || !object->isWidgetType())
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
}

}  // namespace

AdminWindow::AdminWindow(MessageBoxes& boxes, QWidget* parent) : QWidget(parent), boxes_(boxes)
{
    setObjectName(QStringLiteral("AdminWindow"));
    static const bool accessible = (QAccessible::installFactory(&windowAccessible), true);
    Q_UNUSED(accessible);
    setWindowTitle(kWindowTitle);

    tabs_ = new QTabWidget(this);
    // The page keeps the size it was designed at: its controls stand where the design puts
    // them. As the window grows the page stays in the middle of the tab, not in its
    // top-left corner; the window cannot shrink below it.
    auto* page = new QWidget(tabs_);
    auto* pageLayout = new QGridLayout(page);
    clientTab_ = new ctlClientTab(page, &boxes_);
    clientTab_->setUserMode(true);
    clientTab_->setFixedSize(clientTab_->minimumSize());
    // Hidden until the window is on the screen (setVisible), and still measured.
    QSizePolicy policy = clientTab_->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    clientTab_->setSizePolicy(policy);
    pageLayout->addWidget(clientTab_, 0, 0, Qt::AlignCenter);
    tabs_->addTab(page, QStringLiteral("Client"));

    auto* buttons = new QDialogButtonBox(this);
    ok_ = buttons->addButton(QDialogButtonBox::Ok);
    cancel_ = buttons->addButton(QDialogButtonBox::Cancel);
    apply_ = buttons->addButton(QDialogButtonBox::Apply);
    apply_->setEnabled(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);
    layout->addWidget(buttons);

    connect(clientTab_, &ctlClientTab::OnServerChange, this, &AdminWindow::onServerChange);
    connect(clientTab_, &ctlClientTab::choiceShown, this, &AdminWindow::onChoiceShown);
    connect(clientTab_, &ctlClientTab::verificationEnded, this, [this] {
        if (!closeAfterRun_) {
            // Once the Verify button's handler has returned and the panel is idle.
            if (!clientTab_->lastMoves().isEmpty())
                QTimer::singleShot(0, this, &AdminWindow::offerRepair);
            return;
        }
        closeAfterRun_ = false;
        close();
    });
    connect(ok_, &QPushButton::clicked, this, &AdminWindow::onOk);
    connect(cancel_, &QPushButton::clicked, this, &QWidget::close);
    connect(apply_, &QPushButton::clicked, this, &AdminWindow::apply);
}

void AdminWindow::setVisible(bool visible)
{
    if (!visible || isVisible()) {
        QWidget::setVisible(visible);
        return;
    }
    // The tab's display sequence may raise a box (no CD in the drive, an error), and a box
    // belongs over its window: the page is shown, and so displayed, once the window is on
    // the screen, not while it is still being mapped.
    clientTab_->hide();
    QWidget::setVisible(true);
    QWindow* handle = windowHandle();
    if (handle && !handle->isExposed()) {
        handle->installEventFilter(this);
        return;
    }
    showClientTab();
}

bool AdminWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Expose && watched == windowHandle() && windowHandle()->isExposed()) {
        watched->removeEventFilter(this);
        // After the window has drawn itself.
        QMetaObject::invokeMethod(this, &AdminWindow::showClientTab, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

void AdminWindow::showClientTab()
{
    if (!isVisible() || !clientTab_->isHidden())
        return;
    // The display sequence may stop at a box (no Corvane CD in the drive) before it has
    // chosen the area: the page behind the box is drawn as it will be, one area shown,
    // not with both areas over each other under an empty area list.
    clientTab_->showDefaultArea();
    clientTab_->show();
    // The tab's display swallows its errors and would leave both areas drawn over each
    // other with no option chosen; the window shows the usual area and says what failed.
    if (const std::optional<Error> failure = clientTab_->displayError()) {
        clientTab_->showDefaultArea();
        QString text = displayFailureText(*failure);
        text[0] = text[0].toUpper();
        boxes_.show(text
                        + QStringLiteral(".\n\nThe Client tab cannot show the stored server choice, and no choice "
                                         "can be stored until this is put right."),
                    kWindowTitle, BoxIcon::Critical, BoxButtons::Ok);
    }
}

void AdminWindow::onServerChange()
{
    apply_->setEnabled(true);
}

void AdminWindow::onChoiceShown()
{
    // The tab raises OnServerChange without comparing (a CD found, a location browsed to)
    // and resets itself to the stored choice without a word (an area switch): Apply says
    // whether there is something to store only if the window looks for itself.
    if (apply_->isEnabled() && nothingToApply())
        apply_->setEnabled(false);
}

bool AdminWindow::nothingToApply() const
{
    // Settings that cannot be read cannot be compared: Apply stays, to let the user try.
    bool nothing = false;
    silenceErrors("AdminWindow nothingToApply", [&] { nothing = clientTab_->showsStoredChoice(); });
    return nothing;
}

bool AdminWindow::apply()
{
    // The tab passes Server_Change's errors on to its host: the window shows them and
    // keeps Apply enabled, so the user can try again or cancel.
    const auto storeFailure = [this](const Error& e) {
        boxes_.show(QStringLiteral("The server choice could not be stored.\n\n"
                                   "Error number: %1\nDescription: %2\nSource: %3")
                        .arg(e.number())
                        .arg(e.description(), e.source()),
                    kWindowTitle, BoxIcon::Critical, BoxButtons::Ok);
    };
    if (!reportErrors(storeFailure, [&] { clientTab_->Server_Change(); }))
        return false;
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

void AdminWindow::keyPressEvent(QKeyEvent* event)
{
    // A property sheet's keys: the window is no QDialog, so nothing gives them otherwise.
    // Keys that a control uses itself (Esc in an open drop-down list) never come here.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        cancel_->click();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // As in a dialog: the focused button, else the default one (OK), which is drawn so.
        auto* button = qobject_cast<QPushButton*>(focusWidget());
        if (!button)
            button = defaultButton();
        if (button && button->isEnabled() && button->isVisible()) {
            button->click();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

QPushButton* AdminWindow::defaultButton() const
{
    for (QPushButton* button : {ok_, cancel_, apply_}) {
        if (button->isDefault())
            return button;
    }
    return nullptr;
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

void AdminWindow::windowLost()
{
    if (!isVisible())
        return;  // closed already: the program's own doing
    boxes_.windowGone();
    terminate();
}

void AdminWindow::terminate()
{
    // The stop is asked for at once: the box closed below may be the run's own, and the
    // run then reaches its next entry before any timer below fires.
    if (clientTab_->verificationRunning()) {
        closeAfterRun_ = true;
        clientTab_->stopVerification();
    }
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

// A repair that fails changes no file, so the box says that nothing was repaired.
void AdminWindow::offerRepair()
{
    if (!isVisible() || clientTab_->verificationRunning())
        return;
    MoveReviewDialog dialog(clientTab_->lastMoves(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    std::vector<CVerifyUserFav::FoundMove> chosen;
    for (const ctlClientTab::MovedFavorite& m : dialog.chosen())
        chosen.push_back({m.location, m.name, m.oldPath, m.newPath, m.high, m.favoritesFile, m.reference, m.type});
    QStringList skipped;
    const auto planned = repair::FavoritesRepair::plan(chosen, true, skipped);
    reportErrors(
        [&](const Error& e) {
            boxes_.inform(QStringLiteral("Nothing was repaired: %1").arg(e.description()), kWindowTitle,
                          BoxIcon::Exclamation);
        },
        [&] {
            const FileSystem fs = suite::createFileSystem();
            QString folder = fs.hostPath(suite::createFavoritesFolder()->Location());
            while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
                folder.chop(1);
            const auto made = repair::FavoritesRepair(folder).apply(planned, false);
            QString text = QStringLiteral("%1 favorite(s) repaired.").arg(made.size());
            if (!skipped.isEmpty())
                text += QStringLiteral("\nNot repaired:\n") + skipped.join(QLatin1Char('\n'));
            boxes_.inform(text, kWindowTitle);
        });
}

}  // namespace qx::host
