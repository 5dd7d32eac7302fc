/*
 * Produces the text of a sample configuration file whose folders lie under root. Seven default
 * entries are listed first, then each change is applied in order: "Section/Key=value" replaces
 * that entry's value or appends a new entry, while a bare "Section/Key" removes the entry. Each
 * section is written once as a "[Section]" header followed by its keys, and sections appear in the
 * order of their first entry.
 */
#include "SampleConfig.h"

#include <QList>
#include <QPair>

#include <algorithm>
#include <utility>

namespace qx::test {

QByteArray sampleConfig(QString root, const QStringList& changes)
{
    // One trailing slash is dropped, so "/t/" and "/t" both give "/t/server/".
    if (root.endsWith(QLatin1Char('/')))
        root.chop(1);
    // "Section/Key" and its value, in the order they are written.
    QList<QPair<QString, QString>> entries{
        {QStringLiteral("ServerSettings/DefaultServer"), root + QStringLiteral("/server/")},
        {QStringLiteral("ServerSettings/CurrentServer"), root + QStringLiteral("/server/")},
        {QStringLiteral("FavoritesFolder/Location"), root + QStringLiteral("/favorites/")},
        {QStringLiteral("SettingsStore/ClientPath"), root + QStringLiteral("/client/")},
        {QStringLiteral("System/Directory"), root + QStringLiteral("/system/")},
        {QStringLiteral("DriveRoots/D"), root + QStringLiteral("/cd")},
        {QStringLiteral("DriveTypes/D"), QStringLiteral("CD-ROM drive")},
    };
    for (const QString& change : changes) {
        // The split is at the first '=', so a value may itself hold '='. For example,
        // "DriveTypes/D=a=b" sets the value "a=b".
        const qsizetype equals = change.indexOf(QLatin1Char('='));
        const QString name = equals < 0 ? change : change.left(equals);
        const auto at = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.first == name; });
        if (equals < 0) {
            if (at != entries.end())
                entries.erase(at);
        } else if (at != entries.end()) {
            at->second = change.mid(equals + 1);
        } else {
            // A new key goes to the end of the list, so a section it opens is written last.
            entries.append({name, change.mid(equals + 1)});
        }
    }

    QByteArray text;
    QStringList sections;
    for (const auto& entry : std::as_const(entries)) {
        const QString section = entry.first.section(QLatin1Char('/'), 0, 0);
        if (!sections.contains(section))
            sections.append(section);
    }
    for (const QString& section : std::as_const(sections)) {
        text += '[' + section.toUtf8() + "]\n";
        // The key is everything after the first slash, so "A/b/c" is written as "b/c=" under [A].
        for (const auto& [name, value] : std::as_const(entries)) {
            if (name.section(QLatin1Char('/'), 0, 0) == section)
                text += name.section(QLatin1Char('/'), 1).toUtf8() + '=' + value.toUtf8() + '\n';
        }
    }
    return text;
}

}  // namespace qx::test
