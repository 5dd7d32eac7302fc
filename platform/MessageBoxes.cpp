/*
 * Supplies the application title that effectiveTitle uses for untitled boxes.
 */
#include "MessageBoxes.h"

namespace qx {

QString applicationTitle()
{
    return QStringLiteral("DE_VERArivurERE");
}

}  // namespace qx
