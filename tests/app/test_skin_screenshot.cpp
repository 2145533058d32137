/*
 * Renders a small form of typical controls under each skin and checks pixels: a dark or light
 * background, the skin's accent hue covering the selected table cell, and for dark skins also the
 * checked box. A dark skin must also show no accent of another skin anywhere. One form is reused
 * for every skin, so each ApplySkin has to restyle the existing widgets.
 */
#include "app/theme/app_theme.h"
#include "app/theme/dark_style.h"

#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

using namespace App;

namespace {

// A small form with the kinds of controls the main window uses.
class TSampleForm {
public:
    TSampleForm()
    {
        // Every control is a child of FForm, which owns it and deletes it with the form.
        auto* layout = new QVBoxLayout(&FForm);
        layout->setContentsMargins(12, 12, 12, 12);
        layout->addWidget(new QLineEdit(QStringLiteral("192.0.2.1"), &FForm));
        FCheck = new QCheckBox(QStringLiteral("Passwörter speichern"), &FForm);
        FCheck->setChecked(true);
        layout->addWidget(FCheck);
        layout->addWidget(new QPushButton(QStringLiteral("Start"), &FForm));
        FTable = new QTableWidget(3, 2, &FForm);
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 2; ++column)
                FTable->setItem(row, column, new QTableWidgetItem(QStringLiteral("%1").arg(row * 10 + column)));
        FTable->setSelectionBehavior(QAbstractItemView::SelectRows);
        // Row 1 is selected so its cells paint in the selection colour the test measures.
        FTable->selectRow(1);
        layout->addWidget(FTable);
        FForm.resize(320, 300);
        FForm.show();
    }

    QImage Render()
    {
        // Pending style and paint events from ApplySkin are handled before the grab.
        QApplication::processEvents();
        return FForm.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    }

    // The selected row's second cell, in form coordinates.
    QRect SelectedCell() const
    {
        // The 3-pixel inset skips grid lines and frames. The result is mapped from viewport to
        // form coordinates, because the grabbed image is of the whole form.
        const QRect cell = FTable->visualItemRect(FTable->item(1, 1)).adjusted(3, 3, -3, -3);
        return QRect(FTable->viewport()->mapTo(&FForm, cell.topLeft()), cell.size());
    }

    QRect CheckIndicator() const
    {
        QStyleOptionButton option;
        option.initFrom(FCheck);
        // The style gives the indicator in the checkbox's own coordinates, which are then mapped
        // to the form.
        const QRect indicator = FCheck->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, FCheck);
        return QRect(FCheck->mapTo(&FForm, indicator.topLeft()), indicator.size());
    }

private:
    QWidget FForm;
    QCheckBox* FCheck = nullptr;
    QTableWidget* FTable = nullptr;
};

// Pixels of the area whose hue lies near AHue with clear saturation.
int PixelsOfHue(const QImage& AImage, const QRect& AArea, float AHue)
{
    int count = 0;
    for (int y = AArea.top(); y <= AArea.bottom(); ++y) {
        for (int x = AArea.left(); x <= AArea.right(); ++x) {
            const QColor color = AImage.pixelColor(x, y);
            // Grey pixels have no meaningful hue, so the saturation test excludes them. The hue
            // tolerance is on Qt's 0 to 1 scale.
            if (color.hslSaturationF() > 0.3f && std::abs(color.hslHueF() - AHue) < 0.04f)
                ++count;
        }
    }
    return count;
}

} // namespace

TEST(SkinScreenshot, EachSkinPaintsItsBackgroundAndAccents)
{
    struct Case { TAppSkin Skin; bool Dark; float Accent; };
    const Case cases[] = {
        {TAppSkin::skLight, false, 0.56f},
        {TAppSkin::skDark, true, GreenHue},
        {TAppSkin::skDarkBlue, true, 0.59f},
        {TAppSkin::skDarkOrange, true, OrangeHue},
    };
    const float otherAccents[] = {GreenHue, 0.59f, OrangeHue};
    TSampleForm form;
    for (const Case& c : cases) {
        ApplySkin(c.Skin);
        ASSERT_EQ(CurrentSkin(), c.Skin);
        const QImage shot = form.Render();
        const char* name = SkinName(c.Skin);

        // (4,4) lies inside the 12-pixel layout margin, so it shows only the form background.
        const QColor background = shot.pixelColor(4, 4);
        if (c.Dark)
            EXPECT_LT(background.lightnessF(), 0.25f) << name;
        else
            EXPECT_GT(background.lightnessF(), 0.8f) << name;

        const QRect cell = form.SelectedCell();
        // More than half of the inset cell must carry the accent, and on dark skins more than a
        // third of the indicator.
        EXPECT_GT(PixelsOfHue(shot, cell, c.Accent), cell.width() * cell.height() / 2) << name;
        if (c.Dark) {
            const QRect indicator = form.CheckIndicator();
            EXPECT_GT(PixelsOfHue(shot, indicator, c.Accent), indicator.width() * indicator.height() / 3) << name;
            // No accent of another skin anywhere: the style was not recoloured twice.
            for (const float other : otherAccents) {
                if (other != c.Accent) {
                    EXPECT_EQ(PixelsOfHue(shot, shot.rect(), other), 0) << name << " has hue " << other;
                }
            }
        }
    }
    // The skin is global state, so it is set back to light for whatever runs after.
    ApplySkin(TAppSkin::skLight);
}
