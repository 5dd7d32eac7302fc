#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

namespace qx {

// Tells when the window system destroys a window of the program behind its back: on X11,
// another client's DestroyWindow (`xdotool windowclose`, a session or desktop tool). Qt
// goes on as if the window were still there, and the program would run on with nothing
// left to show it, answer its boxes or close it. Watches the X11 events of the running
// application while it lives; on other window systems it never fires.
class WindowLoss : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    // Watches the native window `id` (QWindow::winId()).
    explicit WindowLoss(quintptr id, QObject* parent = nullptr);
    ~WindowLoss() override;
    WindowLoss(const WindowLoss&) = delete;
    WindowLoss& operator=(const WindowLoss&) = delete;

    bool isLost() const { return lost_; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    // The window is gone. Emitted once, from the event loop.
    void lost();

private:
    quintptr id_;
    bool lost_ = false;
};

}  // namespace qx
