#pragma once

#include <QLayout>

#include <vector>

namespace Ui {

// How one control sits in a wrapping row of controls.
struct TWrapSlot {
    int LeftMargin = 4;
    int Width = 0;              // its width when the row has room
    int MinWidth = 0;           // how narrow a row may squeeze it
    bool FitText = false;       // never narrower than its size hint, so that its caption shows whole
    bool KeepWithNext = false;  // stays on the row of the next control: a caption, a button of a row
    bool Fill = false;          // takes the rest of its row (see TWrapLayout)
};

// Places controls from left to right in rows of one fixed height; a control (with the caption
// kept with it) that does not fit moves to the next row. A row first gives every control its
// full width; when that is too wide it squeezes them towards their minimum widths, and only when
// even that does not fit does it wrap. A fill control needs the width of its minimum size hint
// for what must stay readable; when the rest of the row is narrower it starts a row of its own.
// The contents margins are the left and right margins of every row and the space above and
// below the controls within a row.
class TWrapLayout : public QLayout {
public:
    TWrapLayout(QWidget* AParent, int ARowHeight);
    ~TWrapLayout() override;

    void AddWidget(QWidget* AWidget, const TWrapSlot& ASlot);
    // The control added last stays on the row of the one added next.
    void KeepLastWithNext();

    void addItem(QLayoutItem* AItem) override;
    int count() const override;
    QLayoutItem* itemAt(int AIndex) const override;
    QLayoutItem* takeAt(int AIndex) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int AWidth) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& ARect) override;

private:
    struct TEntry {
        QLayoutItem* Item;
        TWrapSlot Slot;
    };
    struct TPlace {
        QLayoutItem* Item;
        int X;
        int Width;
        int Row;
    };

    int MinWidthOf(const TEntry& AEntry) const;
    int WidthOf(const TEntry& AEntry) const;
    // The visible controls in groups that share a row: a caption and the control it names.
    std::vector<std::vector<const TEntry*>> Groups() const;
    // Where every visible control goes for an inner width (without the left and right margins).
    std::vector<TPlace> Arrange(int AInnerWidth, int& ARows) const;

    std::vector<TEntry> FEntries;
    int FRowHeight;
};

} // namespace Ui
