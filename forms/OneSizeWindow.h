#pragma once

class QWidget;

namespace qx {

// Keeps a window of one size (a fixed dialog, a message box) from staying maximised or
// full screen. The window system is told the one size, but a Wayland compositor leaves the
// frame to the program, and the toolkit's frame offers a maximise button whatever the
// window says; weston then maximises it anyway. A window that kept its one size would
// answer the compositor's size with another, and the compositor would end the program's
// connection ("Protocol error"). So the window follows whatever size the compositor gives
// while it is maximised, asks at once to be restored, and takes its one size again once
// it is. Works for the life of the window, shown any number of times.
void keepToOneSize(QWidget* window);

}  // namespace qx
