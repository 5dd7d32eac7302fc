/*
 * Joins a reference onto the trial folder, adding a backslash unless the folder already ends in a
 * separator.
 */
#include "ServerTrial.h"

QString ServerTrial::completeFilePath(const QString& reference) const
{
    if (folder_.isEmpty())
        return reference;
    if (folder_.endsWith(QLatin1Char('\\')) || folder_.endsWith(QLatin1Char('/')))
        return folder_ + reference;
    return folder_ + QLatin1Char('\\') + reference;
}
