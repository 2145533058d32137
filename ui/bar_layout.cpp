#include "ui/bar_layout.h"

#include <algorithm>

namespace Ui {

TBar::TBar(QWidget* AParent) : FWidget(new QWidget(AParent)), FLayout(new QHBoxLayout(FWidget))
{
    FWidget->setFixedHeight(BarHeight);
    FLayout->setContentsMargins(4, 5, 6, 5);
    FLayout->setSpacing(0);
}

void TBar::Place(QWidget* AControl, int AWidth, int ALeftMargin, const char* AName, bool AFitText)
{
    FLayout->addSpacing(ALeftMargin);
    if (AWidth > 0)
        AControl->setFixedWidth(AFitText ? std::max(AWidth, AControl->sizeHint().width()) : AWidth);
    if (AName != nullptr)
        AControl->setObjectName(QString::fromLatin1(AName));
    FLayout->addWidget(AControl, AWidth > 0 ? 0 : 1);
}

QLabel* TBar::Label(const QString& AText, int AWidth)
{
    auto* label = new QLabel(AText, FWidget);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setWordWrap(false);
    return Add(label, AWidth, 10, nullptr, true);
}

QLineEdit* TBar::Edit(const QString& APrompt, int AWidth, const char* AName)
{
    auto* edit = new QLineEdit(FWidget);
    edit->setPlaceholderText(APrompt);
    return Add(edit, AWidth, 4, AName);
}

QComboBox* TBar::Combo(const QStringList& AItems, int ASelected, int AWidth, const char* AName)
{
    auto* combo = new QComboBox(FWidget);
    combo->addItems(AItems);
    combo->setCurrentIndex(ASelected);
    return Add(combo, AWidth, 4, AName);
}

QPushButton* TBar::Button(const QString& AText, int AWidth, const char* AName, int ALeftMargin)
{
    return Add(new QPushButton(AText, FWidget), AWidth, ALeftMargin, AName, true);
}

QCheckBox* TBar::Check(const QString& AText, int AWidth, const char* AName)
{
    return Add(new QCheckBox(AText, FWidget), AWidth, 10, AName, true);
}

void TBar::Stretch()
{
    FLayout->addStretch(1);
}

} // namespace Ui
