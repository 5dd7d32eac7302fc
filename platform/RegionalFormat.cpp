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

}  // namespace

QString shortDateText(const QDate& date, const QLocale& locale)
{
    // Two-digit years are ambiguous in names and reports kept for years: the short format
    // is used with its year written in full ("M/d/yy" reads 5/24/2006).
    const QString format = rewriteRuns(locale.dateFormat(QLocale::ShortFormat), QLatin1Char('y'),
                                       [](const QString& run) { return run.size() == 2 ? QStringLiteral("yyyy") : run; });
    return plainBlanks(locale.toString(date, format));
}

QString timeTextWithSeconds(const QTime& time, const QLocale& locale)
{
    // The locale's long time format is its time with seconds and designator; the time
    // zone it also names is not part of the user's time text.
    QString format = rewriteRuns(locale.timeFormat(QLocale::LongFormat), QLatin1Char('t'),
                                 [](const QString&) { return QString(); });
    format = format.simplified();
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
