/*
 * Passes each box to the given boxes until windowGone(); after that it answers No to YesNo and Ok
 * to anything else.
 */
#include "WindowBoxes.h"

namespace qx::host {

BoxAnswer WindowBoxes::show(const QString& text, const QString& title, BoxIcon icon, BoxButtons buttons)
{
    if (!gone_)
        return inner_.show(text, title, icon, buttons);
    return buttons == BoxButtons::YesNo ? BoxAnswer::No : BoxAnswer::Ok;
}

}  // namespace qx::host
