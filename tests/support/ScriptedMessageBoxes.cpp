/*
 * Only Yes/No boxes take the next queued answer, or No when none remains; others answer Ok. Each
 * box is recorded before the hook sees a copy.
 */
#include "ScriptedMessageBoxes.h"

namespace qx {

BoxAnswer ScriptedMessageBoxes::show(const QString& text, const QString& title, BoxIcon icon, BoxButtons buttons)
{
    BoxAnswer answer = BoxAnswer::Ok;
    if (buttons == BoxButtons::YesNo)
        answer = answers_.isEmpty() ? BoxAnswer::No : answers_.takeFirst();
    boxes_.append(Box{text, effectiveTitle(title), icon, buttons, answer});
    if (onShow_) {
        const Box shown = boxes_.last();  // the hook may clear the record
        onShow_(shown);
    }
    return answer;
}

}  // namespace qx
