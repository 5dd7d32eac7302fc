#include "host/WindowLoss.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <xcb/xproto.h>

namespace {

constexpr quintptr kWatched = 0x600006;
constexpr quintptr kOther = 0x600010;

xcb_destroy_notify_event_t destroyed(quintptr window)
{
    xcb_destroy_notify_event_t event = {};
    event.response_type = XCB_DESTROY_NOTIFY;
    event.event = event.window = xcb_window_t(window);
    return event;
}

xcb_generic_error_t badWindow(quintptr window)
{
    xcb_generic_error_t error = {};
    error.response_type = 0;
    error.error_code = XCB_WINDOW;
    error.resource_id = uint32_t(window);
    error.major_code = XCB_MAP_WINDOW;
    return error;
}

// The X11 events as Qt hands them to the application's filters: the watched window's
// DestroyNotify tells it is lost, once and from the event loop; another window's does
// not. Once it is lost, the errors of the requests Qt still makes on it are not printed;
// other errors, and errors before the loss, are left to Qt.
TEST(WindowLoss, TheWatchedWindowsDestructionIsALossAndItsErrorsAreNotPrinted)
{
    qx::WindowLoss loss(kWatched);
    int lost = 0;
    QObject::connect(&loss, &qx::WindowLoss::lost, &loss, [&] { ++lost; });
    const QByteArray xcb("xcb_generic_event_t");
    qintptr result = 0;

    auto errorBefore = badWindow(kWatched);
    EXPECT_FALSE(loss.nativeEventFilter(xcb, &errorBefore, &result));
    auto other = destroyed(kOther);
    EXPECT_FALSE(loss.nativeEventFilter(xcb, &other, &result));
    auto elsewhere = destroyed(kWatched);
    EXPECT_FALSE(loss.nativeEventFilter(QByteArray("windows_generic_MSG"), &elsewhere, &result));
    QCoreApplication::processEvents();
    EXPECT_EQ(lost, 0);
    EXPECT_FALSE(loss.isLost());

    auto watched = destroyed(kWatched);
    EXPECT_FALSE(loss.nativeEventFilter(xcb, &watched, &result)) << "Qt sees the event too";
    EXPECT_EQ(lost, 0) << "not from inside Qt's event handling";
    (void)loss.nativeEventFilter(xcb, &watched, &result);  // told twice, lost once
    QCoreApplication::processEvents();
    EXPECT_EQ(lost, 1);
    EXPECT_TRUE(loss.isLost());

    auto errorAfter = badWindow(kWatched);
    EXPECT_TRUE(loss.nativeEventFilter(xcb, &errorAfter, &result));
    auto otherError = badWindow(kOther);
    EXPECT_FALSE(loss.nativeEventFilter(xcb, &otherError, &result));
}

}  // namespace
