#pragma once

class QWidget;

namespace qx {

// Forms keep their designed positions (converted from twips), but the running style and
// fonts may need more room than the classic controls had: a 13-pixel option button cuts
// its circle. Every visible control of the form that is smaller than the style needs is
// grown to that size: heights around the designed middle line, widths to the right
// (text stays where it was designed), kept inside its parent. A push button's width
// grows only when its caption would not fit (styles ask for a wider button by taste).
// Labels, frames and lists are left as designed: they wrap, clip or scroll by design.
void fitControlsToStyle(QWidget* form);

}  // namespace qx
