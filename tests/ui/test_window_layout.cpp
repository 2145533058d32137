// The window on small screens: wrapping bars, captions that never clip, the hidden SNMPv3 bar,
// and where the window opens.
#include "tests/ui/main_window_fixture.h"

#include "ui/bar_layout.h"
#include "ui/elided_label.h"
#include "ui/window_placement.h"
#include "ui/wrap_layout.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QTest>

#include <set>

using namespace UiTest;

namespace {

// Rows and widths of three squeezable fields (100, at least 60) and a caption kept with the
// last one, in a bar of the given width.
struct TWrapCase {
    // Bar width handed to heightForWidth and setGeometry; with margins of 4 left and 6 right, 322
    // holds exactly three slots of 104 (4 left margin plus 100 width).
    int BarWidth;
    // Rows the layout should need; the expected height is Rows times BarHeight, so the 5-pixel top
    // and bottom margins fit inside a row and add nothing.
    int Rows;
    // Expected width of each field after layout, between its MinWidth 60 and its Width 100; spare
    // room never widens a field past 100, as the 400 case shows.
    std::vector<int> Widths;
    // Expected row of each field, found by integer division of its y by BarHeight.
    std::vector<int> RowOf;
};

class WrapLayout : public ::testing::TestWithParam<TWrapCase> {};

// Traces: at 262 the fields share 262 - 4 - 6 = 252, 84 per slot, so each is 80 wide and all stay
// on one row; at 200 even three minimum slots (4 + 3 * 64 + 6 = 202) overflow, so the third field
// wraps, and because the second keeps with it both move to row 1 and share 190 as 95 per slot,
// width 91, while the first keeps 100.
TEST_P(WrapLayout, WrapsOnlyWhatDoesNotFitAndSqueezesBeforeWrapping)
{
    const TWrapCase& c = GetParam();
    QWidget bar;
    auto* layout = new TWrapLayout(&bar, BarHeight);
    layout->setContentsMargins(4, 5, 6, 5);
    std::vector<QWidget*> fields;
    for (int i = 0; i < 3; ++i) {
        fields.push_back(new QWidget(&bar));
        // Only the second field (i == 1) is kept with the next one, so the second and third always
        // wrap as a pair.
        layout->AddWidget(fields.back(), {.LeftMargin = 4, .Width = 100, .MinWidth = 60, .KeepWithNext = i == 1});
    }
    // heightForWidth must predict the rows before any geometry is set, and must agree with what
    // setGeometry then produces.
    EXPECT_EQ(layout->heightForWidth(c.BarWidth), c.Rows * BarHeight);
    layout->setGeometry(QRect(0, 0, c.BarWidth, c.Rows * BarHeight));
    for (size_t i = 0; i < fields.size(); ++i) {
        EXPECT_EQ(fields[i]->width(), c.Widths[i]) << "field " << i;
        EXPECT_EQ(fields[i]->y() / BarHeight, c.RowOf[i]) << "field " << i;
        // No field may reach into the 6-pixel right margin.
        EXPECT_LE(fields[i]->x() + fields[i]->width(), c.BarWidth - 6) << "field " << i;
    }
    // The minimum is the widest group that cannot break, at its squeezed size: the kept pair as
    // two 64-pixel slots plus the margins, 138, which is also the narrowest case above.
    EXPECT_EQ(layout->minimumSize().width(), 4 + 2 * 64 + 6) << "the two kept together, squeezed";
}

INSTANTIATE_TEST_SUITE_P(Widths, WrapLayout,
                         ::testing::Values(TWrapCase{322, 1, {100, 100, 100}, {0, 0, 0}},
                                           TWrapCase{400, 1, {100, 100, 100}, {0, 0, 0}},
                                           TWrapCase{262, 1, {80, 80, 80}, {0, 0, 0}},
                                           // The second field keeps the third on its row.
                                           TWrapCase{200, 2, {100, 91, 91}, {0, 1, 1}},
                                           TWrapCase{138, 2, {100, 60, 60}, {0, 1, 1}}));

// The fill control has no fixed width; SetWholePrefix names the part of its text that must show
// whole, and its minimumSizeHint width is then taken as that part's width.
TEST(WrapLayoutFill, AFillControlTakesTheRestOrARowOfItsOwn)
{
    QWidget bar;
    auto* layout = new TWrapLayout(&bar, BarHeight);
    layout->setContentsMargins(0, 5, 0, 5);
    auto* field = new QWidget(&bar);
    layout->AddWidget(field, {.LeftMargin = 0, .Width = 100});
    auto* device = new TElidedLabel(QStringLiteral("Gerät: sw1   |   Uptime: 1 Tage 02:03:04   |   Beschreibung"), &bar);
    layout->AddWidget(device, {.LeftMargin = 10, .Fill = true});
    device->SetWholePrefix(QStringLiteral("Gerät: sw1   |   Uptime: 1 Tage 02:03:04"));
    const int whole = device->minimumSizeHint().width();
    ASSERT_GT(whole, 0);

    // 100 for the field, the fill control's 10-pixel left margin, the whole prefix and 50 spare:
    // everything fits on row 0 and the fill control takes the spare as well.
    layout->setGeometry(QRect(0, 0, 110 + whole + 50, BarHeight));
    EXPECT_EQ(device->y() / BarHeight, 0);
    EXPECT_EQ(device->width(), whole + 50);

    // One pixel short of fitting the prefix beside the field, so the fill control wraps and spans
    // its whole row minus its own 10-pixel margin.
    layout->setGeometry(QRect(0, 0, 110 + whole - 1, 2 * BarHeight));
    EXPECT_EQ(device->y() / BarHeight, 1) << "what must show whole moves to a row of its own";
    EXPECT_EQ(device->width(), 110 + whole - 1 - 10);
    EXPECT_EQ(layout->minimumSize().width(), 100) << "the fill control may be cut";
}

// One screen's available area, and whether a window preferring 1320 x 760, and needing at least
// 900 x 400, should open maximised there.
struct TPlacementCase {
    QRect Available;
    bool Maximized;
};

class Placement : public ::testing::TestWithParam<TPlacementCase> {};

TEST_P(Placement, TheWindowOpensInsideTheAvailableArea)
{
    const TPlacementCase& c = GetParam();
    const QSize minimum(900, 400);
    const TWindowPlacement placement = InitialPlacement(c.Available, QSize(1320, 760), minimum);
    EXPECT_EQ(placement.Maximized, c.Maximized);
    // This holds even when maximised: the geometry must lie inside the available area, including
    // the areas offset by a top panel or a second screen.
    EXPECT_TRUE(c.Available.contains(placement.Geometry)) << placement.Geometry.x() << "," << placement.Geometry.y();
    if (!c.Maximized) {
        EXPECT_EQ(placement.Geometry.size(), QSize(1320, 760));
        // A window that fits keeps its preferred size and is centred in the area; on the right
        // screen that centre is shifted by the screen's x of 1920.
        EXPECT_EQ(placement.Geometry.center(), c.Available.center());
    }
}

// The three laptop-sized areas are narrower than 1320 and so maximise; only the 1920 x 1080 and
// 1600 x 900 areas take the 1320 x 760 window.
INSTANTIATE_TEST_SUITE_P(Screens, Placement,
                         ::testing::Values(TPlacementCase{QRect(0, 0, 1024, 768), true},
                                           TPlacementCase{QRect(0, 0, 1280, 800), true},
                                           // A panel at the top of a laptop screen.
                                           TPlacementCase{QRect(0, 32, 1280, 768), true},
                                           TPlacementCase{QRect(0, 0, 1920, 1080), false},
                                           // The right one of two screens.
                                           TPlacementCase{QRect(1920, 0, 1600, 900), false}));

class WindowLayout : public MainWindowTest {
protected:
    void ResizeTo(int AWidth, int AHeight)
    {
        // showNormal comes first so a window left maximised accepts the new size.
        FWindow->showNormal();
        FWindow->resize(AWidth, AHeight);
        // The size may be applied later by the window system, so the test waits for it, then lets
        // the layouts handle the pending events.
        ASSERT_TRUE(WaitFor([&] { return FWindow->width() == AWidth && FWindow->height() == AHeight; }));
        QApplication::processEvents();
    }

    // Every caption of the bars that must show whole: labels, buttons and check boxes.
    void ExpectCaptionsWhole(const char* AWhere)
    {
        int checked = 0;
        for (QWidget* widget : FWindow->findChildren<QWidget*>()) {
            // Elided labels may cut their text by design, so they are left out.
            if (!widget->isVisible() || dynamic_cast<TElidedLabel*>(widget) != nullptr)
                continue;
            const QRect inWindow(widget->mapTo(FWindow.get(), QPoint()), widget->size());
            if (auto* label = qobject_cast<QLabel*>(widget); label != nullptr && !label->text().isEmpty()) {
                // TextShowMnemonic measures the text as it is shown, without mnemonic ampersands,
                // and compares it with the label's inner width.
                const int text = label->fontMetrics().size(Qt::TextShowMnemonic, label->text()).width();
                EXPECT_LE(text, label->contentsRect().width()) << AWhere << ": " << Std(label->text());
            } else if (auto* button = qobject_cast<QAbstractButton*>(widget);
                       button != nullptr && !button->text().isEmpty()) {
                // A button narrower than its size hint would clip its caption.
                EXPECT_GE(button->width(), button->sizeHint().width()) << AWhere << ": " << Std(button->text());
            } else {
                continue;
            }
            // Every checked caption must also lie wholly inside the window, not cut off at its
            // edge.
            EXPECT_TRUE(FWindow->rect().contains(inWindow)) << AWhere << ": " << Std(widget->objectName());
            ++checked;
        }
        // A floor on the number of captions checked, so the test cannot pass by finding almost
        // nothing.
        EXPECT_GE(checked, 20) << AWhere;
    }
};

} // namespace

TEST_F(WindowLayout, FitsAProjectorAndALaptopWithEveryCaptionWhole)
{
    for (const char* skin : {"Hell", "Dunkel"}) {
        WriteIni(std::string("[Darstellung]\nSkin=") + skin + "\n");
        OpenWindow();
        // Index 2 shows the SNMPv3 bar, as the tab test below relies on, so the fullest set of
        // bars is measured.
        Find<QComboBox>("FCbVersion")->setCurrentIndex(2);
        QApplication::processEvents();
        // The minimum must fit a 1024-pixel projector; the captions are then checked at that
        // minimum width and at two common sizes.
        const QSize minimum = FWindow->minimumSizeHint();
        EXPECT_LE(minimum.width(), 1024) << skin;
        for (const QSize size : {QSize(minimum.width(), 768), QSize(1024, 768), QSize(1280, 800)}) {
            ResizeTo(size.width(), size.height());
            ExpectCaptionsWhole((std::string(skin) + " " + std::to_string(size.width())).c_str());
        }
        // Each skin writes its own ini and opens a fresh window, so this window is closed before
        // the next skin.
        CloseWindow();
    }
}

TEST_F(WindowLayout, TheDeviceLineShowsTheUptimeWholeOnALaptop)
{
    OpenWindow();
    ResizeTo(1280, 800);
    EnterAgent();
    LoadAndWait();
    QApplication::processEvents();
    auto* device = Find<QLabel>("FLblDevice");
    const QString text = device->text();
    const qsizetype uptime = text.indexOf(QStringLiteral("Uptime: "));
    ASSERT_GE(uptime, 0) << Std(text);
    // The text from its start up to the separator after the uptime; if no separator follows,
    // indexOf gives -1 and QString::left returns the whole text.
    const QString whole = text.left(text.indexOf(QStringLiteral("   |   "), uptime));
    EXPECT_GE(device->contentsRect().width(), device->fontMetrics().horizontalAdvance(whole)) << Std(whole);
    EXPECT_TRUE(FWindow->rect().contains(QRect(device->mapTo(FWindow.get(), QPoint()), device->size())));
}

TEST_F(WindowLayout, TabNeverLandsInTheHiddenSnmpV3Bar)
{
    OpenWindow();
    // Key clicks move focus only in the active window, so the test waits for activation first.
    FWindow->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(FWindow.get()));
    auto* bar = Find<QWidget>("FBarV3");
    const auto tabRound = [&] {
        std::set<QWidget*> reached;
        Find<QLineEdit>("FEdtHost")->setFocus();
        // 80 tabs from the host field cycle through the reachable controls, collecting each one
        // that takes focus.
        for (int i = 0; i < 80; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            reached.insert(QApplication::focusWidget());
        }
        return reached;
    };
    // While the version leaves the bar hidden, no widget inside it may take focus.
    for (QWidget* widget : tabRound())
        EXPECT_FALSE(bar->isAncestorOf(widget)) << Std(widget->objectName());

    Find<QComboBox>("FCbVersion")->setCurrentIndex(2);
    EXPECT_TRUE(tabRound().contains(Find<QLineEdit>("FEdtUser"))) << "shown, the bar takes part again";
}

TEST_F(WindowLayout, AWindowClosedMaximisedOpensMaximised)
{
    // (The test screen is too small for the window's preferred size: it opens maximised anyway,
    // and only the file tells what was kept.)
    const auto kept = [&] { return App::TIniFile::LoadFromFile(IniPath()).ReadBool("View", "Maximized", false); };
    OpenWindow();
    FWindow->showMaximized();
    CloseWindow();
    // Closing a maximised window stores Maximized=true in the ini, read straight from the file.
    EXPECT_TRUE(kept());
    OpenWindow();
    EXPECT_TRUE(FWindow->windowState() & Qt::WindowMaximized);
    FWindow->showNormal();
    CloseWindow();
    EXPECT_FALSE(kept());
}
