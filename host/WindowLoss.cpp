#include "WindowLoss.h"

#include "platform/ErrorReport.h"

#include <QCoreApplication>

#include <xcb/xproto.h>

namespace qx {

WindowLoss::WindowLoss(quintptr id, QObject* parent) : QObject(parent), id_(id)
{
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installNativeEventFilter(this);
}

WindowLoss::~WindowLoss()
{
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeNativeEventFilter(this);
}

bool WindowLoss::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t" || !message || id_ == 0)
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const int type = event->response_type & ~0x80;
    if (type == XCB_DESTROY_NOTIFY) {
        const auto* destroyed = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
        if (destroyed->window != id_ || lost_)
            return false;
        lost_ = true;
        // Not from inside Qt's event handling: whoever listens closes windows.
        QMetaObject::invokeMethod(this, &WindowLoss::lost, Qt::QueuedConnection);
        return false;
    }
    // Qt still draws into the window, maps and unmaps it until the program has closed it:
    // each such request fails, and Qt would print every failure.
    if (type == 0 && lost_) {
        const auto* error = reinterpret_cast<const xcb_generic_error_t*>(event);
        if (error->resource_id == id_) {
            qCDebug(lcSwallowed, "WindowLoss: X11 error %d on the lost window (request %d)", int(error->error_code),
                    int(error->major_code));
            return true;
        }
    }
    return false;
}

}  // namespace qx
