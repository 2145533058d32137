#include "ui/utilisation_delegate.h"

#include "app/theme/app_theme.h"
#include "ui/port_table_model.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

namespace Ui {

App::TAlphaColor PctColor(double APercent, int32_t AWarnPct, int32_t AAlarmPct)
{
    if (APercent < AWarnPct)
        return App::UtilOkColor();
    if (APercent < AAlarmPct)
        return App::UtilWarnColor();
    return App::UtilAlarmColor();
}

void TUtilisationDelegate::SetThresholds(int32_t AWarnPct, int32_t AAlarmPct)
{
    FWarnPct = AWarnPct;
    FAlarmPct = AAlarmPct;
}

void TUtilisationDelegate::initStyleOption(QStyleOptionViewItem* AOption, const QModelIndex& AIndex) const
{
    QStyledItemDelegate::initStyleOption(AOption, AIndex);
    if (!AIndex.data(StaleRole).toBool()) {
        // An interface with an alarm standing: bold in the skin's alarm text colour.
        if (AIndex.data(AlarmRole).toBool()) {
            AOption->font.setBold(true);
            AOption->palette.setColor(QPalette::Text, QColor::fromRgba(App::AlarmTextColor()));
        }
        return;
    }
    // Its last figures stand apart from live ones in slanted type and the skin's secondary text
    // colour, readable on the grid. The application palette is the skin's; a view's own may
    // carry a style sheet's text colour for every colour group. A stale selected row takes the
    // skin's disabled selection as a whole: the live selection colour would hide its state.
    AOption->font.setItalic(true);
    const QPalette skin = QApplication::palette();
    AOption->palette.setColor(QPalette::Text, QColor::fromRgba(App::SecondaryTextColor()));
    for (const QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        AOption->palette.setColor(role, skin.color(QPalette::Disabled, role));
}

bool TUtilisationDelegate::helpEvent(QHelpEvent* AEvent, QAbstractItemView* AView, const QStyleOptionViewItem& AOption,
                                     const QModelIndex& AIndex)
{
    if (AEvent->type() != QEvent::ToolTip || !AIndex.isValid())
        return QStyledItemDelegate::helpEvent(AEvent, AView, AOption, AIndex);
    QStyleOptionViewItem option = AOption;
    initStyleOption(&option, AIndex);
    // The style's own measure: the text rectangle less the margin it keeps on either side.
    const QStyle* style = AView->style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, AView) + 1;
    const int room = style->subElementRect(QStyle::SE_ItemViewItemText, &option, AView).width() - 2 * margin;
    if (option.fontMetrics.horizontalAdvance(option.text) <= room)
        QToolTip::hideText();
    else
        QToolTip::showText(AEvent->globalPos(), option.text, AView->viewport(), option.rect);
    return true;
}

void TUtilisationDelegate::paint(QPainter* APainter, const QStyleOptionViewItem& AOption,
                                 const QModelIndex& AIndex) const
{
    QStyledItemDelegate::paint(APainter, AOption, AIndex);
    const QVariant value = AIndex.data(UtilisationRole);
    if (!value.isValid())
        return;
    const double percent = value.toDouble();
    // On the selection the bar is a strip below the text: laid over it, it would tint the text
    // towards its own colour on a background of both.
    const bool selected = AOption.state.testFlag(QStyle::State_Selected);
    QRectF bar = selected ? QRectF(AOption.rect).adjusted(2, AOption.rect.height() - 3, -2, -1)
                          : QRectF(AOption.rect).adjusted(2, 3, -2, -3);
    bar.setWidth(bar.width() * std::clamp(percent, 0.0, 100.0) / 100.0);
    if (bar.width() < 1)
        return;
    APainter->save();
    APainter->setRenderHint(QPainter::Antialiasing);
    APainter->setOpacity(selected ? 1.0 : 0.45);
    APainter->setPen(Qt::NoPen);
    APainter->setBrush(QColor::fromRgba(PctColor(percent, FWarnPct, FAlarmPct)));
    APainter->drawRoundedRect(bar, 2, 2);
    APainter->restore();
}

} // namespace Ui
