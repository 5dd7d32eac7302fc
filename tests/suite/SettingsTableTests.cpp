// The README and the manual page each list the settings by hand, for their readers; the
// table of settings is what the program reads. These tests hold the two lists to it.
#include "suite/SettingsTable.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace {

using qx::suite::Setting;
namespace settings = qx::suite::settings;

QString readSource(const char* relative)
{
    QFile file(QStringLiteral(QX_SOURCE_DIR "/") + QLatin1String(relative));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// What a setting's documentation must say besides its meaning: its default, or what an
// absent value means, and a number's range.
QStringList promises(const Setting& s)
{
    const QLocale english(QLocale::English);
    QStringList out;
    if (s.byDefault)
        out << QStringLiteral("default ") + english.toString(*s.byDefault);
    if (!s.absent.isEmpty())
        out << QStringLiteral("absent: ") + s.absent;
    if (s.number)
        out << QStringLiteral("from %1 to %2").arg(english.toString(s.least), english.toString(s.most));
    return out;
}

// One documented setting: its key (or, for a section of many keys, the words that stand
// for them) and what the documentation says of it, as plain text.
struct Documented {
    QString section;
    QString key;
    QString text;
};

// The rows of the README's table under "## Configuration": | `[Section]` | `Key` | meaning |.
QList<Documented> readmeRows(const QString& readme)
{
    QList<Documented> rows;
    const qsizetype start = readme.indexOf(QStringLiteral("## Configuration\n"));
    if (start < 0)
        return rows;
    const qsizetype header = readme.indexOf(QStringLiteral("| section | key | meaning |\n"), start);
    if (header < 0)
        return rows;
    const QStringList lines = readme.mid(header).split(QLatin1Char('\n'));
    for (qsizetype i = 2; i < lines.size() && lines[i].startsWith(QLatin1Char('|')); ++i) {
        QStringList cells = lines[i].mid(1, lines[i].size() - 2).split(QLatin1Char('|'));
        if (cells.size() < 3)
            continue;
        const QString section = cells.takeFirst().trimmed().remove(QLatin1Char('`'));
        const QString key = cells.takeFirst().trimmed().remove(QLatin1Char('`'));
        rows.append(
            {section.mid(1, section.size() - 2), key, cells.join(QLatin1Char('|')).trimmed().remove(QLatin1Char('`'))});
    }
    return rows;
}

// The words of a request line's arguments (quotes keep blanks inside one).
QStringList requestArguments(const QString& rest)
{
    QStringList args;
    static const QRegularExpression word(QStringLiteral(R"re("([^"]*)"|(\S+))re"));
    for (auto it = word.globalMatch(rest); it.hasNext();) {
        const auto m = it.next();
        args << (m.capturedStart(1) >= 0 ? m.captured(1) : m.captured(2));
    }
    return args;
}

// A line of the manual page's source as the reader sees its words: font requests and
// escapes gone, the alternating-font requests' arguments run together.
QString manText(const QString& line)
{
    QString text = line;
    if (line.startsWith(QLatin1Char('.'))) {
        const qsizetype blank = line.indexOf(QLatin1Char(' '));
        const QString request = line.mid(1, blank < 0 ? -1 : blank - 1);
        const QStringList args = blank < 0 ? QStringList() : requestArguments(line.mid(blank + 1));
        if (request == QLatin1String("B") || request == QLatin1String("I"))
            text = args.join(QLatin1Char(' '));
        else if (request.size() == 2 && QStringLiteral("BIR").contains(request[0])
                 && QStringLiteral("BIR").contains(request[1]))
            text = args.join(QString());
        else
            text.clear();  // .TP, .br, .RS and the like: layout only
    }
    text.replace(QStringLiteral("\\-"), QStringLiteral("-"));
    text.replace(QStringLiteral("\\(lq"), QStringLiteral("\""));
    text.replace(QStringLiteral("\\(rq"), QStringLiteral("\""));
    text.remove(QStringLiteral("\\&"));
    static const QRegularExpression font(QStringLiteral(R"(\\f[BIRP])"));
    text.remove(font);
    return text;
}

// The settings as the manual page's FILES section gives them: a ".TP" item per section
// (".B [Section]"), in which each key starts a sentence on a line ".B Key" of its own.
QList<Documented> manEntries(const QString& page)
{
    QList<Documented> entries;
    const qsizetype file = page.indexOf(QStringLiteral(".I ~/.config/Tervanex/Corvane.ini\n"));
    const qsizetype start = page.indexOf(QStringLiteral("\n.RS\n"), file);
    const qsizetype end = page.indexOf(QStringLiteral("\n.RE\n"), start);
    if (file < 0 || start < 0 || end < 0)
        return entries;
    static const QRegularExpression sectionLine(QStringLiteral(R"(^\.B \[(\w+)\]$)"));
    static const QRegularExpression keyLine(QStringLiteral(R"(^\.B ([A-Z][A-Za-z]*)$)"));
    QString section;
    for (const QString& line : page.mid(start, end - start).split(QLatin1Char('\n'))) {
        if (line == QLatin1String(".TP")) {
            section.clear();
        } else if (const auto m = sectionLine.match(line); m.hasMatch() && section.isEmpty()) {
            section = m.captured(1);
            entries.append({section, QString(), QString()});  // what the item says before its first key
        } else if (const auto k = keyLine.match(line); k.hasMatch() && !section.isEmpty()) {
            entries.append({section, k.captured(1), k.captured(1)});
        } else if (!entries.isEmpty()) {
            const QString words = manText(line);
            if (!words.isEmpty())
                entries.last().text += QLatin1Char(' ') + words;
        }
    }
    return entries;
}

// Where a documentation's list and the table part ways, one line each.
QStringList disagreements(const QString& where, const QList<Documented>& documented)
{
    QStringList found;
    if (documented.isEmpty())
        return {where + QStringLiteral(": no table of settings found")};
    for (const Setting* s : settings::all()) {
        const QString name = QLatin1Char('[') + s->section + QLatin1Char(']')
            + (s->key.isEmpty() ? QString() : QLatin1Char(' ') + s->key);
        // A section of many keys: its item (the words of its row, or the man page's item
        // before any key line).
        const auto at = std::find_if(documented.cbegin(), documented.cend(), [&](const Documented& d) {
            return d.section == s->section
                && (s->key.isEmpty() ? d.key.isEmpty() || d.key.startsWith(s->each) : d.key == s->key);
        });
        if (at == documented.cend()) {
            found << where + QStringLiteral(": ") + name + QStringLiteral(" is missing");
            continue;
        }
        for (const QString& promise : promises(*s)) {
            if (!at->text.contains(promise))
                found << where + QStringLiteral(": ") + name + QStringLiteral(" does not say \"") + promise
                        + QStringLiteral("\": ") + at->text.trimmed();
        }
    }
    for (const Documented& d : documented) {
        const bool known = std::any_of(settings::all().cbegin(), settings::all().cend(), [&](const Setting* s) {
            return s->section == d.section
                && (d.key.isEmpty() || d.key == s->key || (s->key.isEmpty() && d.key.startsWith(s->each)));
        });
        if (!known)
            found << where + QStringLiteral(": [") + d.section + QStringLiteral("] ") + d.key
                    + QStringLiteral(" is not a setting the program reads");
    }
    return found;
}

TEST(SettingsTable, TheReadmeListsEverySettingAsTheProgramReadsIt)
{
    const QStringList found = disagreements(QStringLiteral("README.md"), readmeRows(readSource("README.md")));
    EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
}

TEST(SettingsTable, TheManualPageListsEverySettingAsTheProgramReadsIt)
{
    const QStringList found =
        disagreements(QStringLiteral("qx-admin.1"), manEntries(readSource("packaging/qx-admin.1")));
    EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
}

}  // namespace
