/*
 * Paints the label's text cut with an ellipsis to the contents width. The part from a marked
 * character on is painted in a second colour, and the minimum width is derived from the prefix
 * that must stay whole.
 */
#include "ui/elided_label.h"

#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace Ui {

void TElidedLabel::SetWholePrefix(const QString& APrefix)
{
    FWholePrefix = APrefix;
    updateGeometry();
}

void TElidedLabel::SetMarked(qsizetype AFrom, const QColor& AColor)
{
    FMarkedFrom = AFrom;
    FMarkColor = AColor;
    update();
}

QSize TElidedLabel::minimumSizeHint() const
{
    const QMargins margins = contentsMargins();
    // The minimum width is the prefix's width plus the label margin on both sides, plus the
    // contents margins, while the height is QLabel's own. An empty prefix leaves only the contents
    // margins.
    const int width = FWholePrefix.isEmpty() ? 0 : fontMetrics().horizontalAdvance(FWholePrefix) + margin() * 2;
    return QSize(width + margins.left() + margins.right(), QLabel::minimumSizeHint().height());
}

void TElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect area = contentsRect();
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, area.width());
    // A mark lying past the elided length draws no coloured part. For example, if "eth0 down"
    // marked from 5 is cut to "eth0…", its length 5 equals the split.
    const qsizetype split = FMarkedFrom < 0 ? shown.size() : std::min(FMarkedFrom, shown.size());
    const QString head = shown.left(split);
    style()->drawItemText(&painter, area, static_cast<int>(alignment()), palette(), isEnabled(), head,
                          foregroundRole());
    if (split == shown.size())
        return;
    QPalette marked = palette();
    marked.setColor(foregroundRole(), FMarkColor);
    // The coloured rest starts one head-width to the right of the contents area.
    const QRect rest = area.adjusted(fontMetrics().horizontalAdvance(head), 0, 0, 0);
    style()->drawItemText(&painter, rest, static_cast<int>(alignment()), marked, isEnabled(), shown.mid(split),
                          foregroundRole());
}

} // namespace Ui

