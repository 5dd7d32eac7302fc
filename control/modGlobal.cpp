/*
 * Holds the tab's current server choice and last error text, and resets them to their starting
 * values.
 */
#include "modGlobal.h"

QString gServerPath;
bool gUseUserServer = false;
bool gLocationValid = false;
QString gErrMsg;

void resetModGlobal()
{
    gServerPath.clear();
    gUseUserServer = false;
    gLocationValid = false;
    gErrMsg.clear();
}
