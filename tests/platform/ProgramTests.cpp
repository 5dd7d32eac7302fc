/*
 * Tests that a program is started with its arguments passed one by one and never through a shell,
 * and that a program that cannot be run raises an error.
 */
#include "platform/Error.h"
#include "platform/process/Program.h"

#include "support/TempDir.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

namespace qx {
namespace {

TEST(Program, CommandLineIsComposedButNeverInterpreted)
{
    // Arguments are joined with single spaces and left unquoted, so an argument holding a space
    // stays as it is in the composed line.
    EXPECT_EQ(composeCommandLine(QStringLiteral("/c/bin\\StartApp.exe"),
                                 {QStringLiteral("4"), QStringLiteral("AB@qx@Report 1")}),
              QStringLiteral("/c/bin\\StartApp.exe 4 AB@qx@Report 1"));
    EXPECT_EQ(composeCommandLine(QStringLiteral("p"), {}), QStringLiteral("p"));

    test::TempDir dir;
    const QString out = dir.file(QStringLiteral("args.txt"));
    const QString canary = dir.file(QStringLiteral("canary"));
    // The script writes each argument on its own line to a .tmp file and then renames it, so the
    // output appears only once it is whole.
    const QString recorder = dir.write(
        QStringLiteral("bin/record"),
        QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1.tmp'\nmv '%1.tmp' '%1'\n")
            .arg(out)
            .toUtf8());
    QFile::setPermissions(recorder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // Each argument holds shell syntax that would create the canary if a shell read it.
    const QStringList args{QStringLiteral("4"), QStringLiteral("A B;touch ") + canary,
                           QStringLiteral("$(touch ") + canary + QStringLiteral(")"), QStringLiteral("'\"`")};
    startProgram(recorder, args);
    QElapsedTimer timer;
    timer.start();
    // The output is polled for up to 10 seconds rather than expected as soon as startProgram
    // returns.
    while (!QFile::exists(out) && timer.elapsed() < 10000)
        QThread::msleep(20);
    ASSERT_TRUE(QFile::exists(out));
    EXPECT_EQ(test::TempDir::read(out), (args.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    EXPECT_FALSE(QFile::exists(canary));
}

TEST(Program, MissingOrNotExecutableRaises53)
{
    test::TempDir dir;
    const QString plain = dir.write(QStringLiteral("plain"), "#!/bin/sh\n");
    // A missing file, a file without execute permission, a folder and an empty name must each
    // raise FileNotFound.
    for (const QString& program : {dir.file(QStringLiteral("missing")), plain, dir.path(), QString()}) {
        try {
            startProgram(program, {});
            ADD_FAILURE() << "started " << program.toStdString();
        } catch (const Error& e) {
            EXPECT_EQ(e.number(), err::FileNotFound);
        }
    }
}

}  // namespace
}  // namespace qx
