// The window's looks in every skin: where the command buttons sit, and selections that stay
// readable.
#include "tests/ui/main_window_fixture.h"

#include "app/app_skin.h"

#include <map>

using namespace UiTest;

namespace {

class WindowLooks : public MainWindowTest {
protected:
    // The skin is written into the ini before the window opens, so it opens in that skin; the
    // resize then follows the same steps as in the layout tests.
    void OpenAt(App::TAppSkin ASkin, int AWidth, int AHeight)
    {
        WriteIni(std::string("[Darstellung]\nSkin=") + App::SkinName(ASkin) + "\n");
        OpenWindow();
        FWindow->showNormal();
        FWindow->resize(AWidth, AHeight);
        ASSERT_TRUE(WaitFor([&] { return FWindow->width() == AWidth && FWindow->height() == AHeight; }));
        QApplication::processEvents();
    }
};

} // namespace

TEST_F(WindowLooks, AClickOnACommandButtonHitsTheSameButtonInEverySkin)
{
    const char* const buttons[] = {"FBtnLoad", "FBtnStart", "FBtnStop", "FBtnExport", "FBtnReset", "FBtnRename"};
    for (const int width : {1024, 1280}) {
        // Window-relative rectangles of each command button, kept per skin, at the current width.
        std::map<App::TAppSkin, std::map<std::string, QRect>> places;
        for (const App::TAppSkin skin : App::AllSkins) {
            OpenAt(skin, width, 768);
            for (const char* name : buttons) {
                auto* button = Find<QPushButton>(name);
                places[skin][name] = QRect(button->mapTo(FWindow.get(), QPoint()), button->size());
            }
            CloseWindow();
        }
        for (const auto& [skin, rects] : places)
            for (const auto& [other, otherRects] : places)
                for (const char* name : buttons) {
                    // For every ordered pair of skins, the centre of a button in one skin must
                    // fall inside the same button in the other, so a click aimed there hits it in
                    // either skin; comparing a skin with itself passes trivially.
                    EXPECT_TRUE(otherRects.at(name).contains(rects.at(name).center()))
                        << width << " px: " << name << " of " << App::SkinName(skin) << " is elsewhere in "
                        << App::SkinName(other);
                }
    }
}
