#pragma once

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimerEvent>
#include <QWidget>

#include <functional>
#include <utility>

namespace qx::test {

// Drives the next modal dialog of a test, in the manner of Qt's own ExecCloseHelper.
//
// A modal dialog blocks the test inside exec(); arm a helper first, then open the
// dialog. The helper polls QApplication::activeModalWidget() on a short timer; the
// first modal widget that is not the one already active when start() was called is
// handed to the action (press keys, click buttons, read captions). The action runs
// once, inside the dialog's event loop.
//
// After the action the helper looks again: if the dialog is still open it records
// leftOpen() and closes it (reject() for a QDialog, close() otherwise), so that a
// test checking "this key does NOT close the dialog" never hangs.
//
//   qx::test::ExecCloseHelper helper;
//   helper.start([](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
//   dialog.showModal();                  // returns once the action closed it
//   EXPECT_TRUE(helper.ran());
//   EXPECT_FALSE(helper.leftOpen());
//
// Nested dialogs: inside the action of the outer dialog, arm a second helper before
// the click that opens the inner one; it skips the outer dialog (active at its start)
// and waits for the inner one.
class ExecCloseHelper : public QObject {
public:
    using Action = std::function<void(QWidget* modal)>;

    ExecCloseHelper() = default;
    ~ExecCloseHelper() override { stop(); }
    ExecCloseHelper(const ExecCloseHelper&) = delete;
    ExecCloseHelper& operator=(const ExecCloseHelper&) = delete;

    // Waits up to timeoutMs for a new modal widget, then runs the action on it.
    void start(Action action, int timeoutMs = 5000)
    {
        stop();
        action_ = std::move(action);
        timeoutMs_ = timeoutMs;
        skip_ = QApplication::activeModalWidget();
        ran_ = leftOpen_ = timedOut_ = false;
        elapsed_.start();
        timerId_ = startTimer(10);
    }

    // The action ran on a modal widget.
    bool ran() const { return ran_; }
    // The dialog was still open after the action; the helper closed it.
    bool leftOpen() const { return leftOpen_; }
    // No new modal widget appeared within the time-out.
    bool timedOut() const { return timedOut_; }

protected:
    void timerEvent(QTimerEvent* event) override
    {
        if (event->timerId() != timerId_)
            return;
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal != skip_ && modal->isVisible()) {
            stop();  // before the action: it may open a nested loop of its own
            QPointer<QWidget> target(modal);
            ran_ = true;
            if (action_)
                action_(modal);
            QCoreApplication::processEvents();
            if (target && target->isVisible()) {
                leftOpen_ = true;
                if (auto* dialog = qobject_cast<QDialog*>(target.data()))
                    dialog->reject();
                else
                    target->close();
            }
        } else if (elapsed_.elapsed() > timeoutMs_) {
            stop();
            timedOut_ = true;
        }
    }

private:
    void stop()
    {
        if (timerId_) {
            killTimer(timerId_);
            timerId_ = 0;
        }
    }

    Action action_;
    QPointer<QWidget> skip_;
    QElapsedTimer elapsed_;
    int timeoutMs_ = 5000;
    int timerId_ = 0;
    bool ran_ = false;
    bool leftOpen_ = false;
    bool timedOut_ = false;
};

}  // namespace qx::test
