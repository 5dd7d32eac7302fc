#pragma once

#include <QString>
#include <QStringList>

namespace qx {

// The command line as it would be typed: program, blank, arguments joined by blanks,
// nothing quoted. For display and logs only; never run through a shell.
QString composeCommandLine(const QString& program, const QStringList& arguments);

// Starts the program detached, without a shell; raises 53 when it is missing or
// cannot be started.
void startProgram(const QString& program, const QStringList& arguments);

}  // namespace qx
