// Rows stay readable in every skin: the selection colours themselves, what the grid draws on
// them (stale rows, utilisation bars), and stale rows that are not selected, which stand apart.
#include "app/theme/app_theme.h"
#include "ui/port_filter_model.h"
#include "ui/port_table_model.h"
#include "ui/utilisation_delegate.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QTableView>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>

using namespace Ui;

namespace {

// Relative luminance and contrast ratio as WCAG 2 defines them.
double Luminance(const QColor& AColor)
{
    // sRGB linearisation of a channel in 0..1. For example, 0.5 becomes ((0.5 + 0.055) /
    // 1.055)^2.4 ≈ 0.214.
    const auto linear = [](double AChannel) {
        return AChannel <= 0.04045 ? AChannel / 12.92 : std::pow((AChannel + 0.055) / 1.055, 2.4);
    };
    // The channel weights follow how bright the eye sees green, red and blue. White gives 1 and
    // black gives 0.
    return 0.2126 * linear(AColor.redF()) + 0.7152 * linear(AColor.greenF()) + 0.0722 * linear(AColor.blueF());
}

double Contrast(const QColor& A, const QColor& B)
{
    const double a = Luminance(A);
    const double b = Luminance(B);
    // The ratio runs from 1 to 21. For white on black it is (1 + 0.05) / (0 + 0.05) = 21.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// WCAG's minimum contrast for normal text.
constexpr double ReadableContrast = 4.5;

class SelectionColours : public ::testing::Test {
protected:
    // ApplySkin changes the palette of the whole application. Restoring the light skin keeps a
    // test's last skin from leaking into later tests.
    void TearDown() override { App::ApplySkin(App::TAppSkin::skLight); }
};

} // namespace

TEST_F(SelectionColours, TheSelectionTextIsReadableInEverySkin)
{
    for (const App::TAppSkin skin : App::AllSkins) {
        App::ApplySkin(skin);
        const QPalette palette = QApplication::palette();
        // The selection has to be readable in a focused window, in an unfocused one and in
        // disabled widgets.
        const std::pair<QPalette::ColorGroup, const char*> groups[] = {
            {QPalette::Active, "active"}, {QPalette::Inactive, "inactive"}, {QPalette::Disabled, "disabled"}};
        for (const auto& [group, name] : groups) {
            EXPECT_GE(Contrast(palette.color(group, QPalette::HighlightedText), palette.color(group, QPalette::Highlight)),
                      ReadableContrast)
                << App::SkinName(skin) << ", " << name;
        }
    }
}

TEST_F(SelectionColours, ASelectedRowIsReadableLiveStaleAndUnderAUtilisationBar)
{
    // 99 % of the speed: a bar under the whole text of the "In %" cell.
    std::deque<Snmp::TPortInfo> ports(2);
    for (size_t i = 0; i < ports.size(); ++i) {
        ports[i].IfIndex = static_cast<int32_t>(i + 1);
        ports[i].Name = "Gi1/0/" + std::to_string(i + 1);
        ports[i].SpeedBps = 1'000'000;
        // 990,000 of 1,000,000 bit/s is 99 %. With the thresholds below, that draws an amber bar
        // that is not yet red.
        ports[i].InBps = 990'000;
        ports[i].SampleCount = 2;
    }
    TPortTableModel model;
    model.SetRows({&ports[0], &ports[1]});
    TPortFilterModel filter(&model, nullptr);
    QTableView view;
    view.setModel(&filter);
    TUtilisationDelegate delegate;
    // Amber from 50 %, red only from 100 %.
    delegate.SetThresholds(50, 100);
    view.setItemDelegate(&delegate);
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    // Rows are eight pixels taller than the text, which leaves the vertical room the text
    // rectangle below relies on.
    view.verticalHeader()->setDefaultSectionSize(view.fontMetrics().height() + 8);
    for (int column = 0; column < ColumnCount; ++column)
        view.setColumnWidth(column, ColumnWidth(column));
    view.resize(1400, 200);
    view.show();
    // With whole-row selection, every cell of row 0 is drawn on the selection colour.
    view.selectRow(0);

    for (const App::TAppSkin skin : App::AllSkins) {
        App::ApplySkin(skin);
        for (const bool stale : {false, true}) {
            // All rows are marked stale, or none, so the same selected row is checked in both
            // states.
            model.SetStale(stale ? std::unordered_set<const Snmp::TPortInfo*>{&ports[0], &ports[1]}
                                 : std::unordered_set<const Snmp::TPortInfo*>{});
            // Processing events lets the view repaint in the new skin and stale state before it is
            // grabbed.
            QApplication::processEvents();
            const QImage image = view.viewport()->grab().toImage();
            for (const int column : {colName, colInPct}) {
                const QModelIndex index = filter.index(0, column);
                const QRect cell = view.visualRect(index);
                const int textWidth = view.fontMetrics().horizontalAdvance(index.data().toString());
                const int textHeight = view.fontMetrics().height();
                // An estimate of where the letters lie: two pixels in from the cell's left edge,
                // one line high around the cell's centre, with six pixels to spare on the right.
                const QRect text(cell.left() + 2, cell.center().y() - textHeight / 2, textWidth + 6, textHeight);
                // What lies around the letters: the selection, and in "In %" the bar too.
                ASSERT_LT(text.right() + 6, cell.right()) << "room beside the text";
                const QColor background = image.pixelColor(text.right() + 6, cell.center().y());
                // Starting from 1, the lowest possible ratio, this keeps the highest contrast of
                // any pixel in the text area. Readable text has at least some glyph pixels
                // reaching 4.5.
                double best = 1;
                for (int y = text.top(); y <= text.bottom(); ++y)
                    for (int x = text.left(); x <= text.right(); ++x)
                        best = std::max(best, Contrast(image.pixelColor(x, y), background));
                EXPECT_GE(best, ReadableContrast) << App::SkinName(skin) << (stale ? ", stale" : ", live") << ", "
                                                  << ColumnHeader(column).toStdString();
            }
        }
    }
}

// A stale row (its interface answers no more) keeps its last figures readable, at least 4.5:1
// on the grid's background in every skin, and sets them apart from live ones in slanted type.
TEST_F(SelectionColours, AStaleRowIsReadableAndSetApart)
{
    std::deque<Snmp::TPortInfo> ports(2);
    for (size_t i = 0; i < ports.size(); ++i) {
        ports[i].IfIndex = static_cast<int32_t>(i + 1);
        ports[i].Name = "Gi1/0/" + std::to_string(i + 1);
        ports[i].SpeedBps = 1'000'000'000;
        // 123,400,000 of 1,000,000,000 bit/s gives "In %" a value of 12.34 %.
        ports[i].InBps = 123'400'000;
        ports[i].SampleCount = 2;
    }
    TPortTableModel model;
    model.SetRows({&ports[0], &ports[1]});
    model.SetStale({&ports[0]});
    TPortFilterModel filter(&model, nullptr);
    QTableView view;
    view.setModel(&filter);
    // Opens up the delegate's protected initStyleOption so the test can read the font it chooses
    // for a cell.
    struct TOpenDelegate : TUtilisationDelegate {
        using TUtilisationDelegate::initStyleOption;
    } delegate;
    view.setItemDelegate(&delegate);
    view.verticalHeader()->setDefaultSectionSize(view.fontMetrics().height() + 8);
    for (int column = 0; column < ColumnCount; ++column)
        view.setColumnWidth(column, ColumnWidth(column));
    view.resize(1400, 200);
    view.show();

    for (const App::TAppSkin skin : App::AllSkins) {
        App::ApplySkin(skin);
        QApplication::processEvents();
        const QImage image = view.viewport()->grab().toImage();
        // The filter model may order rows differently, so the stale port's row is found by mapping
        // from the source.
        const int stale = filter.mapFromSource(model.index(0, 0)).row();
        for (const int column : {colName, colIn}) {
            const QModelIndex index = filter.index(stale, column);
            const QRect cell = view.visualRect(index);
            // The background is sampled two pixels inside the cell's top-right corner, away from
            // the text.
            const QColor background = image.pixelColor(cell.right() - 2, cell.top() + 2);
            double best = 1;
            // The search stays two pixels inside the cell, so grid lines cannot count as text.
            for (int y = cell.top() + 2; y < cell.bottom() - 1; ++y)
                for (int x = cell.left() + 2; x < cell.right() - 2; ++x)
                    best = std::max(best, Contrast(image.pixelColor(x, y), background));
            EXPECT_GE(best, ReadableContrast) << App::SkinName(skin) << ", " << ColumnHeader(column).toStdString();
        }
        // Italic type must follow StaleRole exactly: set for the stale port and clear for the live
        // one.
        for (const int row : {0, 1}) {
            QStyleOptionViewItem option;
            delegate.initStyleOption(&option, filter.index(row, colIn));
            EXPECT_EQ(option.font.italic(), filter.index(row, colIn).data(StaleRole).toBool()) << row;
        }
    }
}
