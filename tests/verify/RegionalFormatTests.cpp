#include "platform/process/RegionalFormat.h"

#include <QRegularExpression>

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
        EXPECT_EQ(qx::shortDateText(QDate(2006, 5, 24), c.locale).toStdString(), c.date)
            << c.locale.name().toStdString();
        EXPECT_EQ(qx::timeTextWithSeconds(QTime(14, 5, 9), c.locale).toStdString(), c.time)
            << c.locale.name().toStdString();
    }
}

// The zone field goes with its brackets and separators: these regions' long formats are
// "h:mm:ss AP t", "HH:mm:ss t", "H:mm:ss (t)" (Catalan and Persian), "HH:mm:ss, t",
// "Bh:mm:ss [t]", "t HH:mm:ss" and "H:mm:ss 'ч'. t" (the full stop belongs to the hour
// word).
TEST(RegionalFormat, TimeTextLeavesNothingOfTheZoneBehind)
{
    const struct {
        QLocale locale;
        QString time;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), QStringLiteral("11:22:33 PM")},
        {QLocale(QLocale::German, QLocale::Germany), QStringLiteral("23:22:33")},
        {QLocale(QLocale::Catalan, QLocale::Spain), QStringLiteral("23:22:33")},
        {QLocale(QLocale::Persian, QLocale::Iran), QString::fromUtf8("\u06f2\u06f3:\u06f2\u06f2:\u06f3\u06f3")},
        {QLocale(QLocale::Belarusian, QLocale::Belarus), QStringLiteral("23:22:33")},
        {QLocale(QLocale::Croatian, QLocale::Croatia), QStringLiteral("23:22:33")},
        {QLocale(QLocale::Chinese, QLocale::Taiwan), QString::fromUtf8("\u4e0b\u534811:22:33")},
        {QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("23:22:33")},
        {QLocale(QLocale::Albanian, QLocale::Albania), QStringLiteral("11:22:33 E PASDITES")},
        {QLocale(QLocale::Bulgarian, QLocale::Bulgaria), QString::fromUtf8("23:22:33 \u0447.")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(qx::timeTextWithSeconds(QTime(23, 22, 33), c.locale), c.time) << c.locale.name().toStdString();
    }
}

// Every region Qt knows: the time text keeps its seconds, and no bracket is left empty,
// no blank or separator left at either end.
TEST(RegionalFormat, TimeTextsOfEveryRegionAreClean)
{
    const QList<QLocale> locales =
        QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
    ASSERT_GT(locales.size(), 100);
    const QString separators = QStringLiteral(",;:\u060c\uff0c\u3001-/");
    for (const QLocale& locale : locales) {
        for (const QTime& time : {QTime(23, 22, 33), QTime(9, 5, 7)}) {
            const QString text = qx::timeTextWithSeconds(time, locale);
            const std::string where = (locale.name() + QLatin1Char(' ') + locale.timeFormat(QLocale::LongFormat)
                                       + QStringLiteral(" -> ") + text)
                                          .toStdString();
            ASSERT_FALSE(text.isEmpty()) << where;
            EXPECT_TRUE(text.contains(locale.toString(time, QStringLiteral("s")))) << where;
            QString packed = text;
            packed.remove(QRegularExpression(QStringLiteral("\\s")));
            for (const char* empty : {"()", "[]", "{}", "\xef\xbc\x88\xef\xbc\x89", "\xef\xbc\xbb\xef\xbc\xbd"})
                EXPECT_FALSE(packed.contains(QString::fromUtf8(empty))) << where;
            EXPECT_FALSE(text.front().isSpace() || separators.contains(text.front())) << where;
            EXPECT_FALSE(text.back().isSpace() || separators.contains(text.back())) << where;
            // A full stop may end an abbreviation ("ch.") but not the seconds.
            if (text.size() > 1 && text.back() == QLatin1Char('.')) {
                EXPECT_FALSE(text.at(text.size() - 2).isDigit()) << where;
            }
        }
    }
}

}  // namespace
