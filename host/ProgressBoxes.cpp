/*
 * Erases the progress bar's line, then hands each box to the inner boxes.
 */
#include "ProgressBoxes.h"

#include "ProgressBar.h"

namespace qx::host {

BoxAnswer ProgressBoxes::show(const QString& text, const QString& title, BoxIcon icon, BoxButtons buttons)
{
    bar_.clear();
    return inner_.show(text, title, icon, buttons);
}

}  // namespace qx::host
