#include "ui/utilisation_delegate.h"

#include "app/theme/app_theme.h"
#include "ui/port_table_model.h"

#include <QPainter>

#include <algorithm>

namespace Ui {

namespace {
int32_t gWarnPct = 50;
int32_t gAlarmPct = 80;
} // namespace

void SetUtilisationThresholds(int32_t AWarnPct, int32_t AAlarmPct)
{
    gWarnPct = AWarnPct;
    gAlarmPct = AAlarmPct;
}

App::TAlphaColor PctColor(double APercent)
{
    if (APercent < gWarnPct)
        return App::UtilOkColor();
    if (APercent < gAlarmPct)
        return 0xFFE0A000;
    return 0xFFD03030;
}

void TUtilisationDelegate::paint(QPainter* APainter, const QStyleOptionViewItem& AOption,
                                 const QModelIndex& AIndex) const
{
    QStyledItemDelegate::paint(APainter, AOption, AIndex);
    if (AIndex.column() != colInPct && AIndex.column() != colOutPct)
        return;
    const auto* model = qobject_cast<const TPortTableModel*>(AIndex.model());
    if (model == nullptr || AIndex.row() >= static_cast<int>(model->Rows().size()))
        return;
    const Snmp::TPortInfo& port = *model->Rows()[static_cast<size_t>(AIndex.row())];
    if (port.SpeedBps == 0 || port.SampleCount == 0)
        return;
    const double percent = AIndex.column() == colInPct ? port.InPct() : port.OutPct();
    QRectF bar = QRectF(AOption.rect).adjusted(2, 3, -2, -3);
    bar.setWidth(bar.width() * std::clamp(percent, 0.0, 100.0) / 100.0);
    if (bar.width() < 1)
        return;
    APainter->save();
    APainter->setRenderHint(QPainter::Antialiasing);
    APainter->setOpacity(0.45);
    APainter->setPen(Qt::NoPen);
    APainter->setBrush(QColor::fromRgba(PctColor(percent)));
    APainter->drawRoundedRect(bar, 2, 2);
    APainter->restore();
}

} // namespace Ui
