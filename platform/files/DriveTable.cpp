#include "DriveTable.h"

#include "platform/ErrorReport.h"

#include <QFile>

#include <cstring>

namespace qx {

void DriveTable::set(QChar letter, const QString& root, const QString& type)
{
    drives_.insert(letter.toUpper(), Drive{root, type});
}

const DriveTable::Drive* DriveTable::find(QChar letter) const
{
    const auto it = drives_.constFind(letter.toUpper());
    return it == drives_.constEnd() ? nullptr : &it.value();
}

namespace {

// The mounts file escapes blanks, tabs, newlines and backslashes in paths as octal
// (\040, \011, \012, \134).
QString unescapeMountField(const QByteArray& field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field.at(i);
        if (c == '\\' && i + 3 < field.size()) {
            const QByteArray digits = field.mid(i + 1, 3);
            bool ok = digits.size() == 3;
            for (char d : digits)
                ok = ok && d >= '0' && d <= '7';
            if (ok) {
                out.append(char(digits.toInt(nullptr, 8)));
                i += 3;
                continue;
            }
        }
        out.append(c);
    }
    return QString::fromUtf8(out);
}

}  // namespace

DriveTable DriveTable::mountedOpticalMedia(const QString& mountsFile, qint64 limit)
{
    // Longer than any line the kernel writes there (two paths of 4096 bytes, each escaped
    // up to four times, and the options): such a line is skipped, not collected.
    constexpr qsizetype kLongestLine = 64 * 1024;
    DriveTable table;
    QFile file(mountsFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        qCDebug(lcSwallowed).noquote() << "DriveTable::mountedOpticalMedia cannot open" << mountsFile;
        return table;
    }
    char letter = 'D';
    // Whether the line takes a drive; false once every letter is taken.
    const auto take = [&](const QByteArray& line) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 3)
            return true;
        const QByteArray& fsType = fields.at(2);
        if (fsType != "iso9660" && fsType != "udf")
            return true;
        if (letter > 'Z')
            return false;
        table.set(QChar(QLatin1Char(letter)), unescapeMountField(fields.at(1)), QStringLiteral("CD-ROM drive"));
        ++letter;
        return true;
    };

    // Files under /proc report no size: the limit holds for what has been read so far.
    QByteArray line;
    bool overlong = false;
    qint64 total = 0;
    char piece[16 * 1024];
    for (;;) {
        const qint64 n = file.read(piece, sizeof piece);
        if (n < 0) {
            qCDebug(lcSwallowed).noquote() << "DriveTable::mountedOpticalMedia cannot read" << mountsFile;
            return {};
        }
        if (n == 0)
            break;
        total += n;
        if (total > limit) {
            qCDebug(lcSwallowed).noquote()
                << "DriveTable::mountedOpticalMedia refused" << mountsFile << "as longer than" << limit << "bytes";
            return {};
        }
        const char* at = piece;
        const char* const end = piece + n;
        while (at < end) {
            const char* newline = static_cast<const char*>(std::memchr(at, '\n', static_cast<size_t>(end - at)));
            const char* stop = newline ? newline : end;
            if (!overlong) {
                if (line.size() + (stop - at) > kLongestLine) {
                    overlong = true;
                    line.clear();
                } else {
                    line.append(at, stop - at);
                }
            }
            if (!newline)
                break;
            if (!overlong && !take(line))
                return table;
            line.clear();
            overlong = false;
            at = newline + 1;
        }
    }
    if (!overlong && !line.isEmpty())
        take(line);
    return table;
}

}  // namespace qx
