#include "Program.h"

#include "platform/Error.h"

#include <QFileInfo>
#include <QProcess>

namespace qx {

QString composeCommandLine(const QString& program, const QStringList& arguments)
{
    if (arguments.isEmpty())
        return program;
    return program + QLatin1Char(' ') + arguments.join(QLatin1Char(' '));
}

void startProgram(const QString& program, const QStringList& arguments)
{
    // The program is started by path with an argument list, never through a shell, so
    // blanks, semicolons and quotes in the arguments reach it unchanged.
    const QFileInfo info(program);
    if (program.isEmpty() || !info.isFile() || !info.isExecutable())
        throw classicError(err::FileNotFound);
    if (!QProcess::startDetached(info.absoluteFilePath(), arguments))
        throw classicError(err::FileNotFound);
}

}  // namespace qx
