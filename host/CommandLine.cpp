/*
 * Splits a program's arguments into Qt's own toolkit options and the program's command with its
 * options, then checks that they fit together. `parse` runs `setQtOptionsAside` first, which takes
 * out each recognised Qt option with its value and the exact words typed. It hands the rest to a
 * `QCommandLineParser`, maps the positional words to a `Command` through `commandOf`, then checks
 * each option against the command it belongs to. Errors land in `error_`, and a later failing
 * check overwrites an earlier message. The saved Qt options can be given back whole
 * (`qtArguments`), without the display ones (`qtArgumentsWithoutDisplay`), or looked up by name
 * (`qtOption`).
 */
#include "CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

#include <utility>

namespace qx::host {

namespace {

// The options that Qt reads from any program's command line on Linux (QGuiApplication,
// QApplication and the xcb platform), which take one dash or two. Only -style and
// -stylesheet are also read as -style=NAME.
struct QtOptionKind {
    // The option's name as matched after its dashes and before any '=', e.g. "style" for
    // "--style=Fusion".
    QLatin1StringView name;
    // When true and the value is not inline, the next argument is consumed as the value, even if
    // it starts with a dash.
    bool takesValue;
    // Only "style" and "stylesheet" set this; for any other entry an argument holding '=' is not
    // taken as a Qt option and stays with the program's arguments.
    bool inlineValue;  // NAME=VALUE is read too
    bool display;      // chooses or reaches the display: meaningless without a window
};
// A hundred years: more is a typing error.
constexpr int kMostStaleDays = 36500;

// The `display` flag is set only for "platform" and "display", so `qtArgumentsWithoutDisplay`
// drops exactly those two.
constexpr QtOptionKind kQtOptions[] = {
    {QLatin1StringView("platform"), true, false, true},
    {QLatin1StringView("display"), true, false, true},
    {QLatin1StringView("platformpluginpath"), true, false, false},
    {QLatin1StringView("platformtheme"), true, false, false},
    {QLatin1StringView("plugin"), true, false, false},
    {QLatin1StringView("style"), true, true, false},
    {QLatin1StringView("stylesheet"), true, true, false},
    {QLatin1StringView("reverse"), false, false, false},
    {QLatin1StringView("session"), true, false, false},
    {QLatin1StringView("qwindowgeometry"), true, false, false},
    {QLatin1StringView("geometry"), true, false, false},
    {QLatin1StringView("qwindowtitle"), true, false, false},
    {QLatin1StringView("title"), true, false, false},
    {QLatin1StringView("qwindowicon"), true, false, false},
    {QLatin1StringView("icon"), true, false, false},
    {QLatin1StringView("name"), true, false, false},
    {QLatin1StringView("visual"), true, false, false},
    {QLatin1StringView("widgetcount"), false, false, false},
    {QLatin1StringView("testability"), false, false, false},
    {QLatin1StringView("nograb"), false, false, false},
    {QLatin1StringView("dograb"), false, false, false},
    {QLatin1StringView("sync"), false, false, false},
};

// Linear scan over the table; an empty name matches no entry and gives nullptr, which is how the
// program name and non-option words fall through.
const QtOptionKind* qtOptionKind(const QString& name)
{
    for (const QtOptionKind& kind : kQtOptions) {
        // Exact, case-sensitive comparison, so "-Style" is not a Qt option.
        if (name == kind.name)
            return &kind;
    }
    // The returned pointer is into the static table and stays valid for the program's life.
    return nullptr;
}

// "-style", "--style" and "-style=Fusion" all name "style"; an argument that is no
// option names nothing.
QString optionName(const QString& argument)
{
    // A lone "-" or any word not starting with a dash gives an empty name, which `qtOptionKind`
    // rejects.
    if (!argument.startsWith(QLatin1Char('-')) || argument.size() < 2)
        return {};
    // Only two dashes are stripped: "---style" gives "-style", which matches nothing.
    const qsizetype dashes = argument.startsWith(QLatin1String("--")) ? 2 : 1;
    // `section` keeps the text before the first '=', or the whole rest when there is none.
    return argument.mid(dashes).section(QLatin1Char('='), 0, 0);
}

// Returns `Window` both for no words and on any error; callers tell these apart by `error`.
// `folder` is written only for fleet-report and "server use".
CommandLine::Command commandOf(const QStringList& words, QString& folder, QString& error)
{
    using Command = CommandLine::Command;
    // No positional words at all means the window is opened.
    if (words.isEmpty())
        return Command::Window;
    const QString& first = words.first();
    // Sets the error but still returns the command, so "verify extra" yields `Verify` with the
    // error "unexpected arguments after \"verify\"".
    const auto expectCount = [&](qsizetype count, Command command) {
        if (words.size() != count)
            error = QStringLiteral("unexpected arguments after \"%1\"").arg(words.mid(0, count).join(QLatin1Char(' ')));
        return command;
    };
    if (first == QLatin1String("verify"))
        return expectCount(1, Command::Verify);
    if (first == QLatin1String("repair"))
        return expectCount(1, Command::Repair);
    if (first == QLatin1String("install-type"))
        return expectCount(1, Command::InstallType);
    if (first == QLatin1String("fleet-report")) {
        // An explicitly empty word (e.g. "") counts as missing, the same as no word.
        if (words.size() < 2 || words.at(1).isEmpty()) {
            error = QStringLiteral("\"fleet-report\" needs a FOLDER (the playbook's summaries)");
            return Command::Window;
        }
        folder = words.at(1);
        // The folder is stored before the count check, so "fleet-report F x" leaves `folder` as
        // "F" along with the error.
        return expectCount(2, Command::FleetReport);
    }
    if (first != QLatin1String("server")) {
        error = QStringLiteral("unknown command \"%1\"").arg(first);
        return Command::Window;
    }
    // "server" alone is an error, not a default sub-command.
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
        // As with fleet-report, an empty FOLDER word is refused.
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

// Qt's options first, so that "-style Fusion verify" is the verify command and Fusion no
// command at all. After "--" every argument is the program's own. The arguments left.
QStringList CommandLine::setQtOptionsAside(const QStringList& allArguments)
{
    // The first word (the program name) is always kept, since index 0 is never looked up as an
    // option.
    QStringList arguments;
    for (qsizetype i = 0; i < allArguments.size(); ++i) {
        const QString& argument = allArguments.at(i);
        // The "--" and everything after it are copied unexamined, so `QCommandLineParser` still
        // sees the "--" and treats the rest as positional.
        if (argument == QLatin1String("--")) {
            arguments += allArguments.mid(i);
            break;
        }
        // Index 0 gets an empty name, which `qtOptionKind` never matches.
        const QString name = i == 0 ? QString() : optionName(argument);
        const QtOptionKind* kind = qtOptionKind(name);
        // Tested on the whole argument, so for a table entry without `inlineValue`,
        // "-platform=xcb" goes to the program's arguments rather than being read as a Qt option.
        const bool inline_ = argument.contains(QLatin1Char('='));
        if (!kind || (inline_ && !kind->inlineValue)) {
            arguments << argument;
            continue;
        }
        // `given` starts with the option word as typed, so `qtArguments` reproduces "-style" or
        // "--style=Fusion" unchanged.
        QtOption option{name, {}, {argument}};
        // For "-style=Fusion" the value is everything after the first '='. For "-style=" it is
        // empty, and `given` is just the one word.
        if (inline_) {
            option.value = argument.section(QLatin1Char('='), 1);
        } else if (kind->takesValue) {
            // A value option as the last argument sets `error_` and returns an empty list; `parse`
            // then stops because `ok()` is checked right after.
            if (i + 1 >= allArguments.size()) {
                error_ = QStringLiteral("Missing value after '%1'.").arg(argument);
                return {};
            }
            // Example: "prog -style Fusion verify" stores {style, Fusion, ["-style","Fusion"]} and
            // returns ["prog","verify"].
            option.value = allArguments.at(++i);
            option.given << option.value;
        }
        // Repeats are all kept in order; `qtOption` picks the last.
        qtOptions_ << option;
    }
    return arguments;
}

// The checks run in a fixed order, so when several options are wrong the message reported is the
// one from the last failing check.
CommandLine CommandLine::parse(const QStringList& allArguments)
{
    CommandLine line;
    const QStringList arguments = line.setQtOptionsAside(allArguments);
    // A missing Qt value is reported before any of the program's own options are looked at.
    if (!line.ok())
        return line;

    QCommandLineParser parser;
    // Single-dash words are read as long names, so "-view=yes" equals "--view=yes" and "-json"
    // equals "--json".
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Descriptions are left empty; the help text comes from `usage()`, not from the parser.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
    const QCommandLineOption version(QStringLiteral("version"), QString());
    const QCommandLineOption dialogLog(QStringLiteral("dialog-log"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption view(QStringLiteral("view"), QString(), QStringLiteral("yes|no"));
    const QCommandLineOption smokeTest(QStringLiteral("smoke-test"), QString());
    const QCommandLineOption json(QStringLiteral("json"), QString());
    const QCommandLineOption metrics(QStringLiteral("metrics"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption html(QStringLiteral("html"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption junit(QStringLiteral("junit"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption staleDays(QStringLiteral("stale-days"), QString(), QStringLiteral("N"));
    const QCommandLineOption server(QStringLiteral("server"), QString(), QStringLiteral("FOLDER"));
    const QCommandLineOption dryRun(QStringLiteral("dry-run"), QString());
    const QCommandLineOption low(QStringLiteral("low"), QString());
    const QCommandLineOption undo(QStringLiteral("undo"), QString());
    parser.addOptions(
        {help, version, dialogLog, view, smokeTest, json, metrics, html, junit, staleDays, server, dryRun, low, undo});

    // Unknown options and a value option missing its value fail here, with the parser's own
    // message.
    if (!parser.parse(arguments)) {
        line.error_ = parser.errorText();
        return line;
    }
    // Help and version are returned before the command is looked at, so "--help bogus" shows help
    // rather than an error.
    if (parser.isSet(help)) {
        line.command_ = Command::Help;
        return line;
    }
    if (parser.isSet(version)) {
        line.command_ = Command::Version;
        return line;
    }

    // From here on `command_` is known, which each later check needs to decide whether its option
    // fits.
    line.command_ = commandOf(parser.positionalArguments(), line.folder_, line.error_);
    if (!line.ok())
        return line;

    // A value option given as "--dialog-log=" parses with an empty value, hence the emptiness
    // check.
    if (parser.isSet(dialogLog)) {
        line.dialogLog_ = parser.value(dialogLog);
        if (line.dialogLog_.isEmpty())
            line.error_ = QStringLiteral("--dialog-log needs a FILE");
    }
    // The answer is parsed only for verify; for another command it is ignored and the error is
    // set.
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
        if (line.command_ == Command::Verify || line.command_ == Command::FleetReport)
            line.json_ = true;
        else
            line.error_ = QStringLiteral("--json belongs to the verify command or to fleet-report");
    }
    // fleet-report's files and age.
    for (const auto& [option, file] : {std::pair{&html, &line.htmlFile_}, std::pair{&junit, &line.junitFile_}}) {
        // Options not given leave their fields untouched.
        if (!parser.isSet(*option))
            continue;
        *file = parser.value(*option);
        if (line.command_ != Command::FleetReport)
            line.error_ = QStringLiteral("--%1 belongs to the fleet-report command").arg(option->names().first());
        else if (file->isEmpty())
            line.error_ = QStringLiteral("--%1 needs a FILE").arg(option->names().first());
    }
    // `toInt` gives 0 and sets `isNumber` false for text like "9x", so the flag, not the value,
    // decides; "-1" and "36501" parse but fall outside 0 to 36500.
    if (parser.isSet(staleDays)) {
        bool isNumber = false;
        const QString given = parser.value(staleDays);
        line.staleDays_ = given.toInt(&isNumber);
        if (line.command_ != Command::FleetReport)
            line.error_ = QStringLiteral("--stale-days belongs to the fleet-report command");
        else if (!isNumber || line.staleDays_ < 0 || line.staleDays_ > kMostStaleDays)
            line.error_ = QStringLiteral("--stale-days takes a whole number of days from 0 to %1, not \"%2\"")
                              .arg(kMostStaleDays)
                              .arg(given);
    }
    if (parser.isSet(metrics)) {
        line.metricsFile_ = parser.value(metrics);
        if (line.command_ != Command::Verify)
            line.error_ = QStringLiteral("--metrics belongs to the verify command");
        else if (line.metricsFile_.isEmpty())
            line.error_ = QStringLiteral("--metrics needs a FILE");
    }
    // Depends on `view_` and `metricsFile_` having been set above, so this check must stay after
    // them; "--view=no" passes because `view_` is then false.
    if (parser.isSet(server)) {
        if (line.command_ != Command::Verify)
            line.error_ = QStringLiteral("--server belongs to the verify command");
        else if (parser.value(server).isEmpty())
            line.error_ = QStringLiteral("--server needs a FOLDER");
        else if (line.view_)
            line.error_ = QStringLiteral("--server makes no report to view; --view=yes does not go with it");
        else if (!line.metricsFile_.isEmpty())
            line.error_ =
                QStringLiteral("--server tries a server the client does not use; --metrics does not go with it");
        else
            line.trialServer_ = parser.value(server);
    }
    // Only whether these flags are given matters; they take no values.
    for (const QCommandLineOption* option : {&dryRun, &low, &undo}) {
        if (parser.isSet(*option) && line.command_ != Command::Repair)
            line.error_ = QStringLiteral("--%1 belongs to the repair command").arg(option->names().first());
    }
    // Stored even when an error was set above.
    line.dryRun_ = parser.isSet(dryRun);
    line.low_ = parser.isSet(low);
    line.undo_ = parser.isSet(undo);
    // Example: "repair --undo --low" gives the undo error, whatever earlier checks said.
    if (line.undo_ && (line.dryRun_ || line.low_))
        line.error_ = QStringLiteral("--undo takes neither --dry-run nor --low");
    // The smoke test only makes sense with the window, so any command refuses it.
    if (parser.isSet(smokeTest)) {
        if (line.command_ == Command::Window)
            line.smokeTest_ = true;
        else
            line.error_ = QStringLiteral("--smoke-test belongs to the window (no command)");
    }
    return line;
}

// The saved Qt words in the order found, without the program name.
QStringList CommandLine::qtArguments() const
{
    QStringList arguments;
    for (const QtOption& option : qtOptions_)
        arguments += option.given;
    return arguments;
}

// Scans from the end so that "-style A -style B" gives "B"; a flag option or a name never given
// gives an empty string.
QString CommandLine::qtOption(const QString& name) const
{
    // Qt takes the last one given.
    for (auto option = qtOptions_.crbegin(); option != qtOptions_.crend(); ++option) {
        if (option->name == name)
            return option->value;
    }
    return {};
}

// `qtOptionKind` cannot return null here, since only names found in the table were ever stored.
QStringList CommandLine::qtArgumentsWithoutDisplay() const
{
    QStringList arguments;
    for (const QtOption& option : qtOptions_) {
        if (!qtOptionKind(option.name)->display)
            arguments += option.given;
    }
    return arguments;
}

// The switch lists every command without a default, so a new `Command` value has to be placed on
// one side or the other.
bool CommandLine::isHeadless() const
{
    switch (command_) {
    case Command::Verify:
    case Command::InstallType:
    case Command::ServerShow:
    case Command::ServerDefault:
    case Command::ServerCd:
    case Command::ServerUse:
    case Command::FleetReport:
    case Command::Repair: return true;
    case Command::Window:
    case Command::Help:
    case Command::Version: break;
    }
    return false;
}

// The text describes the options and commands `parse` accepts; changing either means changing
// both.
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
        "  verify [--view=yes|no] [--json] [--metrics FILE] [--server FOLDER]\n"
        "                          verify the favourites as the Verify button does;\n"
        "                          --view answers \"view the report now?\" (default no);\n"
        "                          --json prints a JSON summary of the run instead of\n"
        "                          the report's path (see qx-admin(1));\n"
        "                          --metrics writes the run's figures to FILE in the\n"
        "                          Prometheus text format (without it: the setting\n"
        "                          [Monitoring] MetricsFile, when set)\n"
        "                          --server tries FOLDER as the server: prints what it\n"
        "                          would do to the favourites, stores and files nothing\n"
        "                          exit 0 when the report was produced (or the server\n"
        "                          tried), 1 otherwise\n"
        "  install-type            print the install type (Full, Client or CD)\n"
        "  server show             print the current server, UseType and the option\n"
        "                          the tab selects\n"
        "  server default          store the system default server\n"
        "  server cd               store the server on the Corvane CD\n"
        "  server use FOLDER       store FOLDER (a folder holding qx_selection.xml)\n"
        "                          as the user preferred server\n"
        "                          exit 0 when stored, 1 when refused\n"
        "  fleet-report FOLDER [--json] [--html FILE] [--junit FILE] [--stale-days N]\n"
        "                          one report of the summaries the fleet playbook\n"
        "                          collected as FOLDER/CLIENT/verify.json: clients\n"
        "                          without a report, stale ones (older than N days,\n"
        "                          default 8), bad links, the pages bad on most\n"
        "                          clients; --json prints it as JSON, --html writes a\n"
        "                          page, --junit a JUnit XML file (a test per client)\n"
        "                          exit 0 when made, 1 when FOLDER or a FILE failed\n"
        "  repair [--dry-run] [--low]\n"
        "                          verify (filing nothing) and point the favourites\n"
        "                          whose pages moved on the server at their likely new\n"
        "                          home: high-confidence moves, with --low the low ones\n"
        "                          too; --dry-run only prints what would change\n"
        "  repair --undo           put the files of the last repair back\n"
        "                          exit 0 when repaired (or nothing to repair) or put\n"
        "                          back, 1 otherwise\n"
        "\n"
        "Options (before or after the command):\n"
        "  --dialog-log FILE       append every message box to FILE as a JSON line\n"
        "  --smoke-test            open the window, close it as soon as it is shown\n"
        "                          (exit 0) -- for checking a display works\n"
        "  -h, --help              show this help\n"
        "  --version               show the version\n"
        "\n"
        "Qt's own options, as every Qt program takes them (see qx-admin(1)), such as:\n"
        "  -style NAME             the widget style (Fusion, Windows)\n"
        "  -stylesheet FILE        a Qt style sheet for the window\n"
        "  -platform NAME          the window system plugin (xcb, wayland, offscreen)\n"
        "  -display DISPLAY        the X display (xcb only)\n"
        "  -reverse                lay the window out right to left\n"
        "\n"
        "The suite's settings are read from the file named by QX_SUITE_CONFIG, else\n"
        "$XDG_CONFIG_HOME/Tervanex/Corvane.ini.\n"
        "\n"
        "Exit codes: 0 done, 1 not done (verification terminated, choice refused),\n"
        "2 usage error, 3 no display, 4 dialog log not writable, 5 window not shown,\n"
        "6 metrics file not writable.\n");
}

}  // namespace qx::host
