#pragma once

#include <QDialog>

#include <optional>
#include <utility>

class QDateTimeEdit;
class QPushButton;

namespace Ui {

// The modal dialog that asks for a free stretch of time for the chart: from and to, to the
// minute. OK only while the start lies before the end. Child widgets carry their field names
// as object names.
class TRangeForm : public QDialog {
public:
    // AFrom and ATo: local OLE dates to start with.
    TRangeForm(QWidget* AParent, double AFrom, double ATo);
    // The stretch chosen, as local OLE dates.
    std::pair<double, double> Range() const;

private:
    void Check();

    QDateTimeEdit* FEdtFrom = nullptr;
    QDateTimeEdit* FEdtTo = nullptr;
    QPushButton* FBtnOk = nullptr;
};

// Shows the dialog; the stretch when confirmed.
std::optional<std::pair<double, double>> AskChartRange(QWidget* AParent, double AFrom, double ATo);

} // namespace Ui
