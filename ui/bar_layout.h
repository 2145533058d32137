#pragma once

#include "ui/wrap_layout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QWidget>

namespace Ui {

// Height of one row of controls in a bar above the grid.
inline constexpr int BarHeight = 38;

// Places the controls of one bar from left to right, each after its own left margin; a bar
// that is too narrow for them wraps onto further rows (TWrapLayout). The widths suit a compact
// font: a caption is widened to its text when the desktop font needs more, and a row that is
// short of room narrows it to its text and squeezes the edit fields.
class TBar {
public:
    explicit TBar(QWidget* AParent);

    QWidget* Widget() const { return FWidget; }

    template <typename TControl>
    TControl* Add(TControl* AControl, const TWrapSlot& ASlot, const char* AName = nullptr)
    {
        Place(AControl, ASlot, AName);
        return AControl;
    }

    // The caption stays on the row of the control added next; its mnemonic focuses that control.
    QLabel* Label(const QString& AText, int AWidth);
    // AMinWidth: how far a crowded row may squeeze the field; by default to two thirds.
    QLineEdit* Edit(const QString& APrompt, int AWidth, const char* AName, int AMinWidth = 0);
    QComboBox* Combo(const QStringList& AItems, int ASelected, int AWidth, const char* AName);
    // Buttons added one after another wrap as one row, so that each keeps its place beside the
    // others whatever the skin's widths.
    QPushButton* Button(const QString& AText, int AWidth, const char* AName, int ALeftMargin = 6);
    QCheckBox* Check(const QString& AText, int AWidth, const char* AName);
    // A control that takes the rest of its row (see TWrapLayout).
    template <typename TControl>
    TControl* Fill(TControl* AControl, int ALeftMargin, const char* AName)
    {
        return Add(AControl, {.LeftMargin = ALeftMargin, .Fill = true}, AName);
    }

private:
    void Place(QWidget* AControl, const TWrapSlot& ASlot, const char* AName);

    QWidget* FWidget;
    TWrapLayout* FLayout;
    QLabel* FPendingBuddy = nullptr;
    bool FLastIsButton = false;
};

} // namespace Ui
