/*
 * Builds the user's sentence for a display failure: the configuration file, or the stored settings
 * when suite::configurationFile() is empty, then read or written, then the error's description,
 * number and optional source.
 */
#include "DisplayFailure.h"

#include "suite/SuiteFactory.h"

namespace qx::host {

QString displayFailureText(const Error& e)
{
    const QString file = suite::configurationFile();
    const QString reason = QStringLiteral("%1 (error %2%3)")
                               .arg(e.description())
                               .arg(e.number())
                               .arg(e.source().isEmpty() ? QString() : QStringLiteral(", ") + e.source());
    // Only these two error numbers are worded as a write failure; every other error reads as a
    // read failure.
    const bool writing = e.number() == err::PermissionDenied || e.number() == err::PathFileAccessError;
    if (file.isEmpty())
        return QStringLiteral("the stored settings cannot be %1: %2").arg(writing ? u"written" : u"read", reason);
    return QStringLiteral("the configuration file %1 cannot be %2: %3")
        .arg(file, writing ? u"written" : u"read", reason);
}

}  // namespace qx::host
