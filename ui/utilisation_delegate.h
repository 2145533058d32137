#pragma once

#include "app/app_skin.h"

#include <QStyledItemDelegate>

#include <cstdint>

namespace Ui {

// Bar colour of a utilisation in the skin in force: the "ok" colour, the warning colour from the
// warning threshold on, the alarm colour from the alarm threshold on (thresholds in percent).
App::TAlphaColor PctColor(double APercent, int32_t AWarnPct, int32_t AAlarmPct);

// Draws a utilisation bar over every cell whose model gives a percentage in UtilisationRole (in
// a selected row a strip below the text), and stale rows (StaleRole) in slanted type, in the
// skin's secondary text colour and its disabled selection colours. A cell too narrow for its text shows the whole text as its tooltip.
class TUtilisationDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Utilisation in percent from which the bars turn amber and red.
    void SetThresholds(int32_t AWarnPct, int32_t AAlarmPct);
    void paint(QPainter* APainter, const QStyleOptionViewItem& AOption, const QModelIndex& AIndex) const override;
    bool helpEvent(QHelpEvent* AEvent, QAbstractItemView* AView, const QStyleOptionViewItem& AOption,
                   const QModelIndex& AIndex) override;

protected:
    void initStyleOption(QStyleOptionViewItem* AOption, const QModelIndex& AIndex) const override;

private:
    int32_t FWarnPct = 50;
    int32_t FAlarmPct = 80;
};

} // namespace Ui
