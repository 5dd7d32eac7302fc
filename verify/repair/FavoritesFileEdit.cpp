/*
 * Loads a favourites or book file's bytes as text, lets replace() rewrite the text of matching
 * HFile and typed Book_File elements, and gives the bytes back through bytes() in the same
 * encoding with the same byte-order mark. The constructor takes the encoding from a byte-order
 * mark, else from the XML declaration, else assumes UTF-8. It refuses the file, through why_,
 * unless decoding and re-encoding gives back its bytes exactly, and replace() does nothing on a
 * refused file. Replacements copy every untouched character of text_, so only the replaced element
 * texts change.
 */
#include "FavoritesFileEdit.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>

namespace qx::repair {

namespace {

QString decodeEntities(const QString& raw)
{
    // Without an '&' there is nothing to decode.
    if (!raw.contains(QLatin1Char('&')))
        return raw;
    static const QRegularExpression entity(QStringLiteral("&(#x[0-9A-Fa-f]+|#[0-9]+|amp|lt|gt|quot|apos);"));
    QString text;
    qsizetype from = 0;
    // Text between matches is copied as it is, and an '&' that starts none of these entities (such
    // as "&copy;") stays literal. Example: "a&amp;b&#x41;" gives "a&bA".
    for (const QRegularExpressionMatch& m : entity.globalMatch(raw)) {
        text += raw.mid(from, m.capturedStart() - from);
        const QString name = m.captured(1);
        if (name.startsWith(QLatin1String("#x")))
            text += QChar::fromUcs4(name.mid(2).toUInt(nullptr, 16));
        else if (name.startsWith(QLatin1Char('#')))
            text += QChar::fromUcs4(name.mid(1).toUInt());
        else
            text += name == QLatin1String("amp") ? QStringLiteral("&")
                : name == QLatin1String("lt")    ? QStringLiteral("<")
                : name == QLatin1String("gt")    ? QStringLiteral(">")
                : name == QLatin1String("quot")  ? QStringLiteral("\"")
                                                 : QStringLiteral("'");
        from = m.capturedEnd();
    }
    return text + raw.mid(from);
}

QString escaped(const QString& text)
{
    // '&' is escaped first, so the '&' of a newly written "&lt;" is not escaped again.
    QString out = text;
    out.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    out.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    return out;
}

}  // namespace

FavoritesFileEdit::FavoritesFileEdit(const QByteArray& bytes)
{
    QByteArray body = bytes;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        bom_ = bytes.left(3);
        encoding_ = "UTF-8";
    } else if (bytes.startsWith("\xFF\xFE")) {
        bom_ = bytes.left(2);
        encoding_ = "UTF-16LE";
    } else if (bytes.startsWith("\xFE\xFF")) {
        bom_ = bytes.left(2);
        encoding_ = "UTF-16BE";
    } else {
        static const QRegularExpression declared(
            QStringLiteral("^<\\?xml[^>]*encoding\\s*=\\s*[\"']([A-Za-z0-9._-]+)"));
        // Only the first 200 bytes, read as Latin-1, are searched for the declaration; a file
        // without one is taken as UTF-8.
        const QRegularExpressionMatch m = declared.match(QString::fromLatin1(bytes.left(200)));
        encoding_ = m.hasMatch() ? m.captured(1).toLatin1() : QByteArray("UTF-8");
    }
    body = bytes.mid(bom_.size());
    QStringDecoder decoder(encoding_.constData(), QStringConverter::Flag::Stateless);
    if (!decoder.isValid()) {
        why_ = QStringLiteral("its encoding %1 is not known here").arg(QString::fromLatin1(encoding_));
        return;
    }
    text_ = decoder.decode(body);
    QStringEncoder encoder(encoding_.constData(), QStringConverter::Flag::Stateless);
    // If encoding the decoded text does not give back the same bytes, writing the file would
    // change bytes outside the edited references, so the file is refused.
    if (decoder.hasError() || !encoder.isValid() || QByteArray(encoder.encode(text_)) != body)
        why_ = QStringLiteral("its bytes are not all %1").arg(QString::fromLatin1(encoding_));
}

int FavoritesFileEdit::replace(const QString& reference, const QString& replacement)
{
    if (!editable())
        return 0;
    // A link's Book_File carries its type; a book entry's, which names a book file, does not.
    static const QRegularExpression element(QStringLiteral("<(HFile|Book_File)(\\s[^>]*)?>([^<]*)</\\1\\s*>"));
    static const QRegularExpression typed(QStringLiteral("\\stype\\s*="));
    QString out;
    qsizetype from = 0;
    int count = 0;
    // Group 3 is the element's text, which may hold no '<'. Only that text is replaced, so the
    // tag, its attributes and its spacing stay. It is compared with entities decoded, so the text
    // "a&amp;b" matches the reference "a&b".
    for (const QRegularExpressionMatch& m : element.globalMatch(text_)) {
        // A Book_File without a type attribute names a book file and is left alone.
        if (m.captured(1) == QLatin1String("Book_File") && !typed.match(m.captured(2)).hasMatch())
            continue;
        if (decodeEntities(m.captured(3)) != reference)
            continue;
        out.append(QStringView(text_).mid(from, m.capturedStart(3) - from));
        out += escaped(replacement);
        from = m.capturedEnd(3);
        ++count;
    }
    // When nothing matched, text_ is kept unchanged.
    if (count > 0) {
        out.append(QStringView(text_).mid(from));
        text_ = std::move(out);
    }
    return count;
}

QByteArray FavoritesFileEdit::bytes() const
{
    QStringEncoder encoder(encoding_.constData(), QStringConverter::Flag::Stateless);
    return bom_ + QByteArray(encoder.encode(text_));
}

}  // namespace qx::repair
