#include "platform/RegionalFormat.h"

#include <gtest/gtest.h>

namespace {

// The texts a report name is made of: the short date with its year in full, the time
// with seconds and designator but without a time zone.
TEST(RegionalFormat, DateAndTimeTextsPerLocale)
{
    const struct {
        QLocale locale;
        const char* date;
        const char* time;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), "5/24/2006", "2:05:09 PM"},
        {QLocale(QLocale::German, QLocale::Germany), "24.05.2006", "14:05:09"},
        {QLocale(QLocale::Dutch, QLocale::Netherlands), "24-05-2006", "14:05:09"},
        {QLocale(QLocale::French, QLocale::Canada), "2006-05-24", "14 h 05 min 09 s"},
        {QLocale(QLocale::Finnish, QLocale::Finland), "24.5.2006", "14.05.09"},
        {QLocale(QLocale::Japanese, QLocale::Japan), "2006/05/24", "14時05分09秒"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(qx::shortDateText(QDate(2006, 5, 24), c.locale).toStdString(), c.date) << c.locale.name().toStdString();
        EXPECT_EQ(qx::timeTextWithSeconds(QTime(14, 5, 9), c.locale).toStdString(), c.time)
            << c.locale.name().toStdString();
    }
}

}  // namespace
