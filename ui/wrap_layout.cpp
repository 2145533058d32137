/*
 * Places controls in rows of fixed height, wrapping whole groups of controls rather than single
 * ones. Each entry pairs an item, owned by the layout, with its slot. Groups() bundles the visible
 * entries chained by KeepWithNext. Arrange() fills rows greedily by the groups' minimum widths,
 * then hands each row's spare room back to its squeezed controls and gives fill controls the rest.
 * heightForWidth and setGeometry both run Arrange on the same inner width, so the height reported
 * is the height the controls are then placed in.
 */
#include "ui/wrap_layout.h"

#include <QWidget>

#include <algorithm>

namespace Ui {

TWrapLayout::TWrapLayout(QWidget* AParent, int ARowHeight) : QLayout(AParent), FRowHeight(ARowHeight) {}

TWrapLayout::~TWrapLayout()
{
    // takeAt(0) returns null once the list is empty; each item taken is deleted, since the layout
    // owns its items.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void TWrapLayout::AddWidget(QWidget* AWidget, const TWrapSlot& ASlot)
{
    addChildWidget(AWidget);
    // The new item is owned by the layout and deleted in the destructor.
    FEntries.push_back({new QWidgetItemV2(AWidget), ASlot});
    invalidate();
}

void TWrapLayout::KeepLastWithNext()
{
    // Without any control there is nothing to flag, but the layout is still invalidated.
    if (!FEntries.empty())
        FEntries.back().Slot.KeepWithNext = true;
    invalidate();
}

void TWrapLayout::addItem(QLayoutItem* AItem)
{
    FEntries.push_back({AItem, TWrapSlot{}});
    invalidate();
}

int TWrapLayout::count() const
{
    return static_cast<int>(FEntries.size());
}

QLayoutItem* TWrapLayout::itemAt(int AIndex) const
{
    return AIndex >= 0 && AIndex < count() ? FEntries[static_cast<size_t>(AIndex)].Item : nullptr;
}

QLayoutItem* TWrapLayout::takeAt(int AIndex)
{
    if (AIndex < 0 || AIndex >= count())
        return nullptr;
    QLayoutItem* item = FEntries[static_cast<size_t>(AIndex)].Item;
    FEntries.erase(FEntries.begin() + AIndex);
    invalidate();
    return item;
}

Qt::Orientations TWrapLayout::expandingDirections() const
{
    // The height comes from heightForWidth instead.
    return {};
}

bool TWrapLayout::hasHeightForWidth() const
{
    return true;
}

int TWrapLayout::heightForWidth(int AWidth) const
{
    const QMargins margins = contentsMargins();
    int rows = 0;
    // Three rows at a row height of 28 give 84; the top and bottom margins lie within each row.
    Arrange(AWidth - margins.left() - margins.right(), rows);
    return rows * FRowHeight;
}

QSize TWrapLayout::minimumSize() const
{
    // The widest group that must share a row; a fill control can always be cut.
    int widest = 0;
    for (const auto& group : Groups()) {
        int width = 0;
        for (const TEntry* entry : group)
            width += entry->Slot.LeftMargin + (entry->Slot.Fill ? 0 : MinWidthOf(*entry));
        widest = std::max(widest, width);
    }
    const QMargins margins = contentsMargins();
    return {widest + margins.left() + margins.right(), FRowHeight};
}

QSize TWrapLayout::sizeHint() const
{
    int width = 0;
    // Every visible control at its full width, side by side in one row.
    for (const auto& group : Groups())
        for (const TEntry* entry : group)
            width += entry->Slot.LeftMargin + WidthOf(*entry);
    const QMargins margins = contentsMargins();
    return {width + margins.left() + margins.right(), FRowHeight};
}

void TWrapLayout::setGeometry(const QRect& ARect)
{
    QLayout::setGeometry(ARect);
    const QMargins margins = contentsMargins();
    const int inner = FRowHeight - margins.top() - margins.bottom();
    int rows = 0;
    for (const TPlace& place : Arrange(ARect.width() - margins.left() - margins.right(), rows)) {
        // A control is never taller than its maximum height and is centred in the row: inner
        // height 20 and maximum 14 put it 3 below the row's top margin.
        const int height = std::min(inner, place.Item->maximumSize().height());
        place.Item->setGeometry(QRect(ARect.x() + margins.left() + place.X,
                                      ARect.y() + place.Row * FRowHeight + margins.top() + (inner - height) / 2,
                                      place.Width, height));
    }
}

int TWrapLayout::MinWidthOf(const TEntry& AEntry) const
{
    if (AEntry.Slot.Fill)
        return AEntry.Item->minimumSize().width();
    // A MinWidth of 0 means the control cannot be squeezed below Width.
    const int least = AEntry.Slot.MinWidth > 0 ? AEntry.Slot.MinWidth : AEntry.Slot.Width;
    return AEntry.Slot.FitText ? std::max(least, AEntry.Item->sizeHint().width()) : least;
}

int TWrapLayout::WidthOf(const TEntry& AEntry) const
{
    // Never below the minimum, so a control's slack is never negative.
    return std::max(MinWidthOf(AEntry), AEntry.Slot.Width);
}

std::vector<std::vector<const TWrapLayout::TEntry*>> TWrapLayout::Groups() const
{
    std::vector<std::vector<const TEntry*>> groups;
    bool joinNext = false;
    for (const TEntry& entry : FEntries) {
        // A hidden entry leaves joinNext as the visible one before it set it.
        if (entry.Item->isEmpty())
            continue;
        if (!joinNext || groups.empty())
            groups.emplace_back();
        groups.back().push_back(&entry);
        joinNext = entry.Slot.KeepWithNext;
    }
    return groups;
}

std::vector<TWrapLayout::TPlace> TWrapLayout::Arrange(int AInnerWidth, int& ARows) const
{
    std::vector<std::vector<const TEntry*>> rows;
    int used = 0;
    for (const auto& group : Groups()) {
        int need = 0;
        for (const TEntry* entry : group)
            need += entry->Slot.LeftMargin + MinWidthOf(*entry);
        // Widths 300 and groups needing 120, 150 and 100: the first two share a row (270), the
        // third starts a new one. A group wider than the whole width gets a row of its own and
        // overflows it.
        if (rows.empty() || used + need > AInnerWidth) {
            if (rows.empty() || !rows.back().empty())
                rows.emplace_back();
            used = 0;
        }
        rows.back().insert(rows.back().end(), group.begin(), group.end());
        used += need;
    }
    // No visible controls give no rows and a height of 0.
    ARows = static_cast<int>(rows.size());

    std::vector<TPlace> places;
    for (size_t row = 0; row < rows.size(); ++row) {
        int least = 0;
        int slack = 0;
        for (const TEntry* entry : rows[row]) {
            least += entry->Slot.LeftMargin + MinWidthOf(*entry);
            if (!entry->Slot.Fill)
                slack += WidthOf(*entry) - MinWidthOf(*entry);
        }
        const int extra = std::max(0, AInnerWidth - least);
        // The room beyond the minimum goes first to the squeezed controls, up to what they gave
        // up; whatever is left goes to fill controls.
        const int given = std::min(extra, slack);
        // Every squeezed control gets back the same share of what it gave up.
        int x = 0;
        int handedOut = 0;
        int slackSoFar = 0;
        for (const TEntry* entry : rows[row]) {
            x += entry->Slot.LeftMargin;
            int width = MinWidthOf(*entry);
            if (entry->Slot.Fill) {
                // Its minimum plus the room the squeezed controls did not take, cut to what
                // remains of the row.
                width = std::max(0, std::min(width + extra - given, AInnerWidth - x));
            } else if (slack > 0) {
                slackSoFar += WidthOf(*entry) - width;
                // Shares are reckoned on the running total, so rounding never loses a pixel: given
                // 10 over three slacks of 1 yields shares 3, 6 and 10, widths grow by 3, 3 and 4.
                // The long long keeps the product from overflowing.
                const int share = static_cast<int>(static_cast<long long>(given) * slackSoFar / slack);
                width += share - handedOut;
                handedOut = share;
            }
            places.push_back({entry->Item, x, width, static_cast<int>(row)});
            x += width;
        }
    }
    return places;
}

} // namespace Ui
