#pragma once

#include "app/app_skin.h"

#include <QStyledItemDelegate>

#include <cstdint>

namespace Ui {

// Utilisation in percent from which the bars turn amber and red (set from the options).
void SetUtilisationThresholds(int32_t AWarnPct, int32_t AAlarmPct);
// Bar colour of a utilisation: the theme's "ok" colour, amber from the warning threshold on,
// red from the alarm threshold on.
App::TAlphaColor PctColor(double APercent);

// Draws the utilisation bars over the "In %" and "Out %" cells of the interface grid.
class TUtilisationDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* APainter, const QStyleOptionViewItem& AOption, const QModelIndex& AIndex) const override;
};

} // namespace Ui
