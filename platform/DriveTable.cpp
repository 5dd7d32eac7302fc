/*
 * Maps drive letters, without regard to case, to a root path and a type. mountedOpticalMedia fills
 * a table from a mounts file, giving each ISO 9660 or UDF mount the next letter from D.
 */
#include "DriveTable.h"

#include <QFile>

namespace qx {

void DriveTable::set(QChar letter, const QString& root, const QString& type)
{
    // Upper-casing makes 'd' and 'D' the same key; setting a letter again replaces its drive.
    drives_.insert(letter.toUpper(), Drive{root, type});
}

const DriveTable::Drive* DriveTable::find(QChar letter) const
{
    const auto it = drives_.constFind(letter.toUpper());
    // nullptr when the letter has no drive.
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
        // Needs three characters after the backslash: "a\040b" reads 040 in octal, 32, and gives
        // "a b".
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
        // A backslash not followed by three octal digits is kept as it stands.
        out.append(c);
    }
    return QString::fromUtf8(out);
}

}  // namespace

DriveTable DriveTable::mountedOpticalMedia(const QString& mountsFile)
{
    DriveTable table;
    QFile file(mountsFile);
    // A file that cannot be opened gives an empty table.
    if (!file.open(QIODevice::ReadOnly))
        return table;
    // Files under /proc report no size; read to the end.
    const QByteArray content = file.readAll();
    char letter = 'D';
    for (const QByteArray& line : content.split('\n')) {
        // simplified collapses runs of blanks, so the fields split on single blanks: field 1 is
        // the mount point, field 2 the file system type.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 3)
            continue;
        const QByteArray& fsType = fields.at(2);
        if (fsType != "iso9660" && fsType != "udf")
            continue;
        // Letters run from D to Z, so at most 23 mounts get one; later ones are dropped.
        if (letter > 'Z')
            break;
        table.set(QChar(QLatin1Char(letter)), unescapeMountField(fields.at(1)), QStringLiteral("CD-ROM drive"));
        ++letter;
    }
    return table;
}

}  // namespace qx
