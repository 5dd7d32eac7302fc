#include "CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

namespace qx::host {

namespace {

CommandLine::Command commandOf(const QStringList& words, QString& folder, QString& error)
{
    using Command = CommandLine::Command;
    if (words.isEmpty())
        return Command::Window;
    const QString& first = words.first();
    const auto expectCount = [&](qsizetype count, Command command) {
        if (words.size() != count)
            error = QStringLiteral("unexpected arguments after \"%1\"").arg(words.mid(0, count).join(QLatin1Char(' ')));
        return command;
    };
    if (first == QLatin1String("verify"))
        return expectCount(1, Command::Verify);
    if (first == QLatin1String("install-type"))
        return expectCount(1, Command::InstallType);
    if (first != QLatin1String("server")) {
        error = QStringLiteral("unknown command \"%1\"").arg(first);
        return Command::Window;
    }
    if (words.size() < 2) {
        error = QStringLiteral("\"server\" needs show, default, cd or use FOLDER");
        return Command::Window;
    }
    const QString& what = words.at(1);
    if (what == QLatin1String("show"))
        return expectCount(2, Command::ServerShow);
    if (what == QLatin1String("default"))
        return expectCount(2, Command::ServerDefault);
    if (what == QLatin1String("cd"))
        return expectCount(2, Command::ServerCd);
    if (what == QLatin1String("use")) {
        if (words.size() < 3 || words.at(2).isEmpty()) {
            error = QStringLiteral("\"server use\" needs a FOLDER");
            return Command::Window;
        }
        folder = words.at(2);
        return expectCount(3, Command::ServerUse);
    }
    error = QStringLiteral("unknown server command \"%1\"").arg(what);
    return Command::Window;
}

}  // namespace

CommandLine CommandLine::parse(const QStringList& arguments)
{
    CommandLine line;
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
    const QCommandLineOption version(QStringLiteral("version"), QString());
    const QCommandLineOption dialogLog(QStringLiteral("dialog-log"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption view(QStringLiteral("view"), QString(), QStringLiteral("yes|no"));
    const QCommandLineOption smokeTest(QStringLiteral("smoke-test"), QString());
    const QCommandLineOption json(QStringLiteral("json"), QString());
    parser.addOptions({help, version, dialogLog, view, smokeTest, json});

    if (!parser.parse(arguments)) {
        line.error_ = parser.errorText();
        return line;
    }
    if (parser.isSet(help)) {
        line.command_ = Command::Help;
        return line;
    }
    if (parser.isSet(version)) {
        line.command_ = Command::Version;
        return line;
    }

    line.command_ = commandOf(parser.positionalArguments(), line.folder_, line.error_);
    if (!line.ok())
        return line;

    if (parser.isSet(dialogLog)) {
        line.dialogLog_ = parser.value(dialogLog);
        if (line.dialogLog_.isEmpty())
            line.error_ = QStringLiteral("--dialog-log needs a FILE");
    }
    if (parser.isSet(view)) {
        const QString answer = parser.value(view);
        if (line.command_ != Command::Verify)
            line.error_ = QStringLiteral("--view belongs to the verify command");
        else if (answer == QLatin1String("yes") || answer == QLatin1String("no"))
            line.view_ = answer == QLatin1String("yes");
        else
            line.error_ = QStringLiteral("--view takes yes or no, not \"%1\"").arg(answer);
    }
    if (parser.isSet(json)) {
        if (line.command_ == Command::Verify)
            line.json_ = true;
        else
            line.error_ = QStringLiteral("--json belongs to the verify command");
    }
    if (parser.isSet(smokeTest)) {
        if (line.command_ == Command::Window)
            line.smokeTest_ = true;
        else
            line.error_ = QStringLiteral("--smoke-test belongs to the window (no command)");
    }
    return line;
}

bool CommandLine::isHeadless() const
{
    switch (command_) {
    case Command::Verify:
    case Command::InstallType:
    case Command::ServerShow:
    case Command::ServerDefault:
    case Command::ServerCd:
    case Command::ServerUse:
        return true;
    case Command::Window:
    case Command::Help:
    case Command::Version:
        break;
    }
    return false;
}

QString CommandLine::usage()
{
    return QStringLiteral(
        "Usage: qx-admin [OPTIONS] [COMMAND]\n"
        "\n"
        "The QX Administration utility's Client tab: which Corvane server this client\n"
        "uses, and verification of the current user's favourites.\n"
        "\n"
        "Without a command the QX Administration window opens.\n"
        "\n"
        "Commands (run without a window; message boxes are printed as \"title: text\"):\n"
        "  verify [--view=yes|no] [--json]\n"
        "                          verify the favourites as the Verify button does;\n"
        "                          --view answers \"view the report now?\" (default no);\n"
        "                          --json prints a JSON summary of the run instead of\n"
        "                          the report's path (see qx-admin(1))\n"
        "                          exit 0 when the report was produced, 1 otherwise\n"
        "  install-type            print the install type (Full, Client or CD)\n"
        "  server show             print the current server, UseType and the option\n"
        "                          the tab selects\n"
        "  server default          store the system default server\n"
        "  server cd               store the server on the Corvane CD\n"
        "  server use FOLDER       store FOLDER (a folder holding qx_selection.xml)\n"
        "                          as the user preferred server\n"
        "                          exit 0 when stored, 1 when refused\n"
        "\n"
        "Options (before or after the command):\n"
        "  --dialog-log FILE       append every message box to FILE as a JSON line\n"
        "  --smoke-test            open the window, close it as soon as it is shown\n"
        "                          (exit 0) -- for checking a display works\n"
        "  -h, --help              show this help\n"
        "  --version               show the version\n"
        "\n"
        "The suite's settings are read from the file named by QX_SUITE_CONFIG, else\n"
        "$XDG_CONFIG_HOME/Tervanex/Corvane.ini.\n"
        "\n"
        "Exit codes: 0 done, 1 not done (verification terminated, choice refused),\n"
        "2 usage error, 3 no display, 4 dialog log not writable, 5 window not shown.\n");
}

}  // namespace qx::host
