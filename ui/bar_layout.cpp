/*
 * Builds one row of controls in a TWrapLayout: each helper creates a control on the bar's widget
 * and passes it, with its slot, to Place. Place names the control, ties the previous caption's
 * mnemonic to it and records whether it was a button, which the next Button call reads.
 */
#include "ui/bar_layout.h"

namespace Ui {

// The layout is created on FWidget, whose parent is AParent, so both are owned through Qt's parent
// chain.
TBar::TBar(QWidget* AParent) : FWidget(new QWidget(AParent)), FLayout(new TWrapLayout(FWidget, BarHeight))
{
    FLayout->setContentsMargins(4, 5, 6, 5);
}

void TBar::Place(QWidget* AControl, const TWrapSlot& ASlot, const char* AName)
{
    if (AName != nullptr)
        AControl->setObjectName(QString::fromLatin1(AName));
    // Only the control directly after a Label becomes its buddy; the pending caption is cleared
    // either way.
    if (FPendingBuddy != nullptr)
        FPendingBuddy->setBuddy(AControl);
    FPendingBuddy = nullptr;
    FLayout->AddWidget(AControl, ASlot);
    // Computed after adding, so Button sees whether the control before it was a button.
    FLastIsButton = qobject_cast<QPushButton*>(AControl) != nullptr;
}

QLabel* TBar::Label(const QString& AText, int AWidth)
{
    auto* label = new QLabel(AText, FWidget);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setWordWrap(false);
    // KeepWithNext keeps the caption from ending a row apart from its control.
    Add(label, {.LeftMargin = 10, .Width = AWidth, .FitText = true, .KeepWithNext = true});
    FPendingBuddy = label;
    return label;
}

QLineEdit* TBar::Edit(const QString& APrompt, int AWidth, const char* AName, int AMinWidth)
{
    auto* edit = new QLineEdit(FWidget);
    edit->setPlaceholderText(APrompt);
    // The default minimum is two thirds of the width by integer division: 110 gives 73.
    return Add(edit, {.LeftMargin = 4, .Width = AWidth, .MinWidth = AMinWidth > 0 ? AMinWidth : AWidth * 2 / 3}, AName);
}

QComboBox* TBar::Combo(const QStringList& AItems, int ASelected, int AWidth, const char* AName)
{
    auto* combo = new QComboBox(FWidget);
    combo->addItems(AItems);
    combo->setCurrentIndex(ASelected);
    return Add(combo, {.LeftMargin = 4, .Width = AWidth, .FitText = true}, AName);
}

QPushButton* TBar::Button(const QString& AText, int AWidth, const char* AName, int ALeftMargin)
{
    // Binds the previous button to this one; any other control in between breaks the chain.
    if (FLastIsButton)
        FLayout->KeepLastWithNext();
    return Add(new QPushButton(AText, FWidget), {.LeftMargin = ALeftMargin, .Width = AWidth, .FitText = true}, AName);
}

QCheckBox* TBar::Check(const QString& AText, int AWidth, const char* AName)
{
    return Add(new QCheckBox(AText, FWidget), {.LeftMargin = 10, .Width = AWidth, .FitText = true}, AName);
}

} // namespace Ui
