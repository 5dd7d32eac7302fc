#pragma once

#include <QByteArray>
#include <QString>

namespace qx::repair {

// Changes references in the bytes of one favourites or book file and nothing else: the
// text of a link's Book_File or a heading's HFile that is the old reference becomes the
// new one; the encoding, its byte-order mark, line ends, blanks, comments and attribute
// order stay, so that only the lines that hold a changed reference differ.
class FavoritesFileEdit {
public:
    explicit FavoritesFileEdit(const QByteArray& bytes);

    // Whether the file can be edited: its encoding (a byte-order mark, the XML
    // declaration's, else UTF-8) known and its bytes given back exactly by decoding and
    // encoding them again. Else why().
    bool editable() const { return why_.isEmpty(); }
    const QString& why() const { return why_; }

    // Every link or heading whose reference is `reference` (entities decoded) names
    // `replacement`; returns how many did.
    int replace(const QString& reference, const QString& replacement);

    QByteArray bytes() const;

private:
    QByteArray bom_;
    QByteArray encoding_;
    QString text_;
    QString why_;
};

}  // namespace qx::repair
