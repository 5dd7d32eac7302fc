#pragma once

#include <QDate>
#include <QLocale>
#include <QString>
#include <QTime>

namespace qx {

// The user's regional texts for a date and a time: the short date format, and the
// time format with seconds and, where the format has one, the AM/PM designator.
QString shortDateText(const QDate& date, const QLocale& locale = QLocale::system());
QString timeTextWithSeconds(const QTime& time, const QLocale& locale = QLocale::system());

}  // namespace qx
