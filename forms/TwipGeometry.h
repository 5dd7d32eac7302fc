#pragma once

class QWidget;

namespace qx {

// The designed positions and sizes are twips, and a twip is 1/1440 of a logical inch: the
// layouts hold them as pixels at 96 dots per logical inch (15 twips a pixel). At another
// logical DPI (large fonts: 120 or 144, 12 or 10 twips a pixel) every designed rectangle of
// the form, and the form's own size and size limits, are converted again, so that they
// grow with the designed fonts, whose point sizes follow the same DPI. Each edge is
// rounded, not each size, so that controls designed edge to edge stay so. At 96 DPI nothing
// moves. Run it once, straight after the form's layout is set up and before
// fitControlsToStyle.
void placeAtLogicalDpi(QWidget* form);

}  // namespace qx
