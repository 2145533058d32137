#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QWidget>

namespace Ui {

// Height of one bar of controls above the grid.
inline constexpr int BarHeight = 38;

// Places the controls of one bar from left to right, each after its own left margin.
class TBar {
public:
    explicit TBar(QWidget* AParent);

    QWidget* Widget() const { return FWidget; }

    // AFitText: the widths suit a compact font; a larger desktop font widens a caption to its text.
    template <typename TControl>
    TControl* Add(TControl* AControl, int AWidth, int ALeftMargin, const char* AName = nullptr, bool AFitText = false)
    {
        Place(AControl, AWidth, ALeftMargin, AName, AFitText);
        return AControl;
    }

    QLabel* Label(const QString& AText, int AWidth);
    QLineEdit* Edit(const QString& APrompt, int AWidth, const char* AName);
    QComboBox* Combo(const QStringList& AItems, int ASelected, int AWidth, const char* AName);
    QPushButton* Button(const QString& AText, int AWidth, const char* AName, int ALeftMargin = 6);
    QCheckBox* Check(const QString& AText, int AWidth, const char* AName);
    void Stretch();

private:
    void Place(QWidget* AControl, int AWidth, int ALeftMargin, const char* AName, bool AFitText);

    QWidget* FWidget;
    QHBoxLayout* FLayout;
};

} // namespace Ui
