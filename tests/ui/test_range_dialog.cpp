// The dialog that asks for a free stretch of the chart.
#include "tests/ui/dialog_test_util.h"
#include "ui/range_dialog.h"
#include "util/ole_date.h"

#include <QDateTimeEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using TestUi::Child;

// The form shows the given OLE dates to the minute in day.month.year form, and Range returns them
// unchanged. OK is enabled only while the end lies after the start: equal times disable it, and so
// does an end before the start.
TEST(RangeDialog, GivesTheStretchToTheMinuteAndOnlyOneThatEndsAfterItStarts)
{
    const double from = Util::EncodeOleDate({2026, 12, 13, 3, 0, 0, 0});
    const double to = Util::EncodeOleDate({2026, 12, 14, 9, 30, 0, 0});
    Ui::TRangeForm form(nullptr, from, to);
    EXPECT_EQ(Child<QDateTimeEdit>(form, "FEdtFrom")->text(), QStringLiteral("13.12.2026 03:00"));
    EXPECT_EQ(form.Range(), std::pair(from, to));
    auto* ok = Child<QPushButton>(form, "BtnOk");
    EXPECT_TRUE(ok->isEnabled());
    Child<QDateTimeEdit>(form, "FEdtTo")->setDateTime(QDateTime(QDate(2026, 12, 13), QTime(3, 0)));
    EXPECT_FALSE(ok->isEnabled()) << "an empty stretch";
    Child<QDateTimeEdit>(form, "FEdtTo")->setDateTime(QDateTime(QDate(2026, 12, 12), QTime(23, 59)));
    EXPECT_FALSE(ok->isEnabled()) << "the end before the start";
}
