#include "RegionalFormat.h"

namespace qx {

namespace {

// Applies `edit` to every run of one unquoted pattern letter of a date/time format
// ('...' is literal text, '' a quote) and returns the rewritten format.
template <class Edit>
QString rewriteRuns(const QString& format, QChar letter, Edit edit)
{
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            out += c;
            ++i;
        } else if (!quoted && c == letter) {
            qsizetype end = i;
            while (end < format.size() && format.at(end) == letter)
                ++end;
            out += edit(format.mid(i, end - i));
            i = end;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

// No-break blanks that some locales put before a designator become plain blanks, so a
// file name made from the text carries an ordinary blank.
QString plainBlanks(QString text)
{
    text.replace(QChar(0x202F), QLatin1Char(' '));
    text.replace(QChar(0x00A0), QLatin1Char(' '));
    return text;
}

// One piece of a date/time format: a run of one pattern letter, a quoted text ('...'),
// or the unquoted text between them (punctuation and blanks).
struct FormatPiece {
    enum Kind { Field, Quoted, Literal } kind;
    QString text;
};

QList<FormatPiece> formatPieces(const QString& format)
{
    QList<FormatPiece> pieces;
    const qsizetype n = format.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = format.at(i);
        qsizetype end = i + 1;
        FormatPiece::Kind kind = FormatPiece::Literal;
        if (c == QLatin1Char('\'')) {
            kind = FormatPiece::Quoted;
            while (end < n) {
                if (format.at(end) == QLatin1Char('\'')) {
                    if (end + 1 < n && format.at(end + 1) == QLatin1Char('\'')) {
                        end += 2;
                        continue;
                    }
                    ++end;
                    break;
                }
                ++end;
            }
        } else if (c.unicode() < 0x80 && c.isLetter()) {
            kind = FormatPiece::Field;
            while (end < n && format.at(end) == c)
                ++end;
        } else {
            while (end < n && format.at(end) != QLatin1Char('\'')
                   && !(format.at(end).unicode() < 0x80 && format.at(end).isLetter()))
                ++end;
        }
        pieces.append({kind, format.mid(i, end - i)});
        i = end;
    }
    return pieces;
}

// What parts a zone from the rest of a time text: blanks and list separators.
bool isZoneSeparator(QChar c)
{
    return c.isSpace() || c == QLatin1Char(',') || c == QLatin1Char(';') || c == QChar(0x060C)  // Arabic comma
        || c == QChar(0xFF0C) || c == QChar(0x3001);  // full-width and ideographic commas
}

QString withoutLeadingSeparators(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && isZoneSeparator(text.at(i)))
        ++i;
    return text.mid(i);
}

QString withoutTrailingSeparators(QString text)
{
    while (!text.isEmpty() && isZoneSeparator(text.back()))
        text.chop(1);
    return text;
}

QString trimmedBlanks(const QString& text, bool leading)
{
    qsizetype begin = 0, end = text.size();
    if (leading) {
        while (begin < end && text.at(begin).isSpace())
            ++begin;
    } else {
        while (end > begin && text.at(end - 1).isSpace())
            --end;
    }
    return text.mid(begin, end - begin);
}

QChar closingBracketOf(QChar open)
{
    static const QString opening = QStringLiteral("([{\uFF08\uFF3B\u3010");
    static const QString closing = QStringLiteral(")]}\uFF09\uFF3D\u3011");
    const qsizetype at = opening.indexOf(open);
    return at < 0 ? QChar() : closing.at(at);
}

// The format with its time-zone field removed, together with what only belongs to it:
// the brackets around it ("H:mm:ss (t)", "APh:mm:ss [t]"), the separator and blanks
// that part it from the time ("HH:mm:ss, t", "t HH:mm:ss"). CLDR's day period "B",
// which Qt does not know and would print as a letter, becomes the AM/PM designator.
QString withoutTimeZone(const QString& format)
{
    QList<FormatPiece> pieces = formatPieces(format);
    for (FormatPiece& piece : pieces) {
        if (piece.kind == FormatPiece::Field && piece.text.startsWith(QLatin1Char('B')))
            piece.text = QStringLiteral("AP");
    }
    for (qsizetype at = 0; at < pieces.size(); ++at) {
        if (pieces[at].kind != FormatPiece::Field || !pieces[at].text.startsWith(QLatin1Char('t')))
            continue;
        const bool hasBefore = at > 0 && pieces[at - 1].kind == FormatPiece::Literal;
        const bool hasAfter = at + 1 < pieces.size() && pieces[at + 1].kind == FormatPiece::Literal;
        QString before = hasBefore ? pieces[at - 1].text : QString();
        QString after = hasAfter ? pieces[at + 1].text : QString();

        const QString open = trimmedBlanks(before, false);
        const QString close = trimmedBlanks(after, true);
        if (!open.isEmpty() && !close.isEmpty() && closingBracketOf(open.back()) == close.front()) {
            before = open.left(open.size() - 1);
            after = close.mid(1);
        }
        const qsizetype firstAfter = at + (hasAfter ? 2 : 1);
        const qsizetype lastBefore = at - (hasBefore ? 2 : 1);
        const bool atEnd = firstAfter >= pieces.size();
        const bool atStart = lastBefore < 0;
        const QString trimmedBefore = withoutTrailingSeparators(before);
        const QString trimmedAfter = withoutLeadingSeparators(after);
        if (atEnd) {
            before = trimmedBefore;
            after = trimmedAfter;
        } else if (atStart) {
            after = trimmedAfter;
            before = withoutLeadingSeparators(before);
        } else {
            // Between two fields one separator stays: the one before the zone, else a
            // blank when the zone was set apart by one.
            QString joined = trimmedBefore + trimmedAfter;
            if (joined.isEmpty() && (before + after).contains(QLatin1Char(' ')))
                joined = QStringLiteral(" ");
            before = joined;
            after.clear();
        }

        QList<FormatPiece> rest = pieces.mid(0, hasBefore ? at - 1 : at);
        if (!before.isEmpty())
            rest.append({FormatPiece::Literal, before});
        if (!after.isEmpty())
            rest.append({FormatPiece::Literal, after});
        rest.append(pieces.mid(firstAfter));
        pieces = rest;
        at = -1;  // a format names its zone once; look again from the start all the same
    }
    QString out;
    for (const FormatPiece& piece : pieces)
        out += piece.text;
    return out;
}

}  // namespace

QString shortDateText(const QDate& date, const QLocale& locale)
{
    // Two-digit years are ambiguous in names and reports kept for years: the short format
    // is used with its year written in full ("M/d/yy" reads 5/24/2006).
    const QString format =
        rewriteRuns(locale.dateFormat(QLocale::ShortFormat), QLatin1Char('y'),
                    [](const QString& run) { return run.size() == 2 ? QStringLiteral("yyyy") : run; });
    return plainBlanks(locale.toString(date, format));
}

QString timeTextWithSeconds(const QTime& time, const QLocale& locale)
{
    // The locale's long time format is its time with seconds and designator; the time
    // zone it also names is not part of the user's time text, and neither is what only
    // sets the zone apart.
    QString format = withoutTimeZone(locale.timeFormat(QLocale::LongFormat)).simplified();
    if (!format.contains(QLatin1Char('s'))) {
        // A long format without seconds: they go right after the minutes, with the
        // separator the format uses before the minutes.
        const qsizetype minutes = format.indexOf(QLatin1String("mm"));
        if (minutes >= 0) {
            QChar separator = QLatin1Char(':');
            if (minutes > 0 && !format.at(minutes - 1).isLetter() && format.at(minutes - 1) != QLatin1Char('\''))
                separator = format.at(minutes - 1);
            format.insert(minutes + 2, QString(separator) + QStringLiteral("ss"));
        }
    }
    return plainBlanks(locale.toString(time, format));
}

}  // namespace qx
