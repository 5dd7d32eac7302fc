/*
 * Turns one client's verify.json into a ClientSummary with checks in order, returning early at the
 * first failure. A file that cannot be opened, JSON that fails to parse, or an object without an
 * outcome sets only error, client and file. A run that produced no report gets its time, host,
 * user and why. A produced report also gets its counts and its bad links' paths.
 */
#include "ClientSummary.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace qx::host::fleet {

namespace {

// A count only for a non-negative JSON number, truncated toward zero (3.9 gives 3); a missing,
// null, string or negative value gives nothing.
std::optional<qint64> count(const QJsonValue& value)
{
    if (!value.isDouble() || value.toDouble() < 0)
        return std::nullopt;
    return qint64(value.toDouble());
}

// The path of a target as the fleet compares it: inside the server relative to it.
QString serverPath(const QString& path, const QString& server)
{
    if (server.isEmpty())
        return path;
    // The trailing slash stops a sibling such as /srv/pagesX/a from matching server /srv/pages,
    // while /srv/pages/a/b.html becomes a/b.html; a path outside the server stays as it is.
    const QString folder = server.endsWith(QLatin1Char('/')) ? server : server + QLatin1Char('/');
    return path.startsWith(folder) ? path.mid(folder.size()) : path;
}

QString firstLine(const QString& text)
{
    const QString trimmed = text.trimmed();
    static const QRegularExpression lineEnd(QStringLiteral("[\\r\\n]"));
    // Cuts at the first CR or LF after trimming, so a text whose first line is "Cannot reach"
    // followed by details gives just "Cannot reach".
    const qsizetype end = trimmed.indexOf(lineEnd);
    return end < 0 ? trimmed : trimmed.left(end).trimmed();
}

}  // namespace

ClientSummary ClientSummary::read(const QString& file, const QString& client)
{
    ClientSummary s;
    s.client = client;
    s.file = file;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        s.error = f.errorString();
        return s;
    }
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(f.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        s.error = QStringLiteral("not JSON: %1 at byte %2").arg(parseError.errorString()).arg(parseError.offset);
        return s;
    }
    // object() of a document that is not an object is empty, so its outcome is empty too and the
    // check below rejects it.
    const QJsonObject o = document.object();
    s.outcome = o.value(QLatin1String("outcome")).toString();
    if (!document.isObject() || s.outcome.isEmpty()) {
        s.error = QStringLiteral("not a summary of qx-admin verify --json (it has no outcome)");
        return s;
    }
    s.finished = QDateTime::fromString(o.value(QLatin1String("finished")).toString(), Qt::ISODate);
    if (!s.finished.isValid()) {
        // Without a parsable finished time, the file's modification time is used instead, and
        // finishedFromFile records that.
        s.finished = QFileInfo(f).lastModified();
        s.finishedFromFile = true;
    }
    s.finished = s.finished.toUTC();
    s.host = o.value(QLatin1String("host")).toString();
    s.user = o.value(QLatin1String("user")).toString();
    if (s.outcome != QLatin1String("produced")) {
        const QJsonArray boxes = o.value(QLatin1String("boxes")).toArray();
        // A first box without text gives an empty why, not the outcome.
        s.why = boxes.isEmpty() ? s.outcome : firstLine(boxes.first()[QLatin1String("text")].toString());
        return s;
    }
    s.targets = count(o.value(QLatin1String("targets")));
    s.bad = count(o.value(QLatin1String("bad")));
    const QString server = o.value(QLatin1String("server")).toString();
    QSet<QString> seen;
    // Paths keep the order they first appear in; an empty path, or one repeated after conversion,
    // is skipped.
    for (const auto& link : o.value(QLatin1String("bad_links")).toArray()) {
        const QString path = serverPath(link.toObject().value(QLatin1String("path")).toString(), server);
        if (!path.isEmpty() && !seen.contains(path)) {
            seen.insert(path);
            s.badPaths << path;
        }
    }
    return s;
}

}  // namespace qx::host::fleet
