/*
 * Copies the widget's palette, replaces only its WindowText role with the ARGB colour, and sets
 * the palette back.
 */
#include "ui/text_color.h"

#include <QColor>
#include <QPalette>
#include <QWidget>

namespace Ui {

void SetTextColor(QWidget* AWidget, App::TAlphaColor AColor)
{
    QPalette palette = AWidget->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(AColor));
    AWidget->setPalette(palette);
}

} // namespace Ui
