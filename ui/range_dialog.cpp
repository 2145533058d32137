/*
 * Modal dialog asking for a chart time range, with two date-time edits converting between OLE date
 * doubles and QDateTime through Util. Each edit change calls Check, which enables OK only while
 * from lies strictly before to. AskChartRange runs the dialog and returns the range only on
 * acceptance.
 */
#include "ui/range_dialog.h"

#include "ui/fixed_dialog.h"
#include "util/ole_date.h"

#include <QDateTimeEdit>
#include <QLabel>
#include <QPushButton>

namespace Ui {

namespace {

QDateTime ToDateTime(double AOleDate)
{
    const Util::TLocalDateTime t = Util::DecodeOleDate(AOleDate);
    // Only year to minute are taken, so seconds in the OLE date are dropped.
    return {QDate(t.Year, t.Month, t.Day), QTime(t.Hour, t.Minute)};
}

double ToOleDate(const QDateTime& AValue)
{
    const QDate date = AValue.date();
    const QTime time = AValue.time();
    // The remaining fields are passed as zero, so a round trip keeps minute resolution.
    return Util::EncodeOleDate({date.year(), date.month(), date.day(), time.hour(), time.minute(), 0, 0});
}

} // namespace

TRangeForm::TRangeForm(QWidget* AParent, double AFrom, double ATo) : QDialog(AParent)
{
    MakeFixedDialog(this, QStringLiteral("Zeitraum des Diagramms"), 360, 150);
    // Builds one caption/edit pair. The buddy lets the caption's mnemonic focus the edit, and
    // every change rechecks the range.
    const auto field = [this](const QString& ACaption, int ATop, double AValue, const char* AName) {
        auto* caption = new QLabel(ACaption, this);
        caption->setGeometry(16, ATop + 2, 60, 22);
        auto* edit = new QDateTimeEdit(ToDateTime(AValue), this);
        edit->setObjectName(QString::fromLatin1(AName));
        edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy HH:mm"));
        edit->setCalendarPopup(true);
        edit->setGeometry(80, ATop, 264, 26);
        caption->setBuddy(edit);
        connect(edit, &QDateTimeEdit::dateTimeChanged, this, &TRangeForm::Check);
        return edit;
    };
    FEdtFrom = field(QStringLiteral("&Von"), 16, AFrom, "FEdtFrom");
    FEdtTo = field(QStringLiteral("&Bis"), 52, ATo, "FEdtTo");
    FBtnOk = new QPushButton(QStringLiteral("OK"), this);
    FBtnOk->setObjectName(QStringLiteral("BtnOk"));
    // The buttons are placed from width() and height(), so they depend on MakeFixedDialog having
    // run first.
    FBtnOk->setGeometry(width() - 236, height() - 46, 110, 30);
    FBtnOk->setDefault(true);
    connect(FBtnOk, &QPushButton::clicked, this, &QDialog::accept);
    auto* cancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    cancel->setGeometry(width() - 116, height() - 46, 100, 30);
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Sets the initial state: start values with from not before to leave OK disabled from the
    // start.
    Check();
}

std::pair<double, double> TRangeForm::Range() const
{
    return {ToOleDate(FEdtFrom->dateTime()), ToOleDate(FEdtTo->dateTime())};
}

void TRangeForm::Check()
{
    // Strict comparison: equal from and to also disable OK.
    FBtnOk->setEnabled(FEdtFrom->dateTime() < FEdtTo->dateTime());
}

std::optional<std::pair<double, double>> AskChartRange(QWidget* AParent, double AFrom, double ATo)
{
    TRangeForm form(AParent, AFrom, ATo);
    if (form.exec() != QDialog::Accepted)
        return std::nullopt;
    return form.Range();
}

} // namespace Ui
