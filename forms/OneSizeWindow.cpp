#include "OneSizeWindow.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace qx {

namespace {

constexpr Qt::WindowStates kOtherSizes = Qt::WindowMaximized | Qt::WindowFullScreen;

// Watches the window's native window (made when it is first shown, and again after it was
// destroyed) and its size.
class OneSizeHold : public QObject {
public:
    explicit OneSizeHold(QWidget* window) : QObject(window), window_(window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == window_) {
            if (event->type() == QEvent::Show || event->type() == QEvent::WinIdChange)
                watch();
            else if (event->type() == QEvent::Resize)
                resized();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void watch()
    {
        QWindow* native = window_->windowHandle();
        if (!native || native == watched_)
            return;
        watched_ = native;
        connect(native, &QWindow::windowStateChanged, this, &OneSizeHold::stateChanged);
    }

    // Maximised or full screen, asked for by the frame or given by the compositor: the
    // window must be free to take the size the compositor is about to give.
    void stateChanged()
    {
        if (!watched_)
            return;
        if (!(watched_->windowStates() & kOtherSizes)) {
            // Restored where no size has to come first (the window never left its size).
            if (window_->size() == oneSize_)
                holdAgain();
            return;
        }
        if (held_)
            return;
        held_ = true;
        oneSize_ = window_->size();
        window_->setMinimumSize(0, 0);
        window_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }

    void resized()
    {
        if (!held_ || !watched_)
            return;
        const Qt::WindowStates states = watched_->windowStates();
        if (states & kOtherSizes) {
            // The compositor's size has come: asked back to the window's own size.
            if (window_->size() != oneSize_)
                watched_->setWindowStates(states & ~kOtherSizes);
            return;
        }
        // The compositor has restored the window: its one size again.
        holdAgain();
    }

    void holdAgain()
    {
        if (!held_)
            return;
        held_ = false;
        window_->setFixedSize(oneSize_);
    }

    QWidget* window_;
    QPointer<QWindow> watched_;
    bool held_ = false;  // the window's size follows the compositor's for now
    QSize oneSize_;
};

}  // namespace

void keepToOneSize(QWidget* window)
{
    new OneSizeHold(window);  // a child of the window: it goes with it
}

}  // namespace qx
