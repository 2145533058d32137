// Device profiles in the host drop-down: one per device and version, named, renamed and deleted
// in the open list, kept across restarts; and the window title that names the loaded device.
#include "tests/ui/dialog_test_util.h"
#include "tests/ui/main_window_fixture.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QTest>

using namespace UiTest;
using TestUi::WhenShown;

namespace {

// Three profiles as an older version of the program left them, without names.
const char* const ThreeDevices = "[Devices]\n"
                                 "Host1=core1.example\nVersion1=2\nUser1=admin\n"
                                 "Host2=sw2.example\nPort2=1161\n"
                                 "Host3=10.20.30.40\nVersion3=0\n";

// Helpers that work the host drop-down the way a user does. Each helper looks the combo box up
// again through Find instead of keeping a pointer, so it still works after a test closes the
// window and opens a new one.
class DeviceProfiles : public MainWindowTest {
protected:
    QComboBox* Hosts() const { return Find<QComboBox>("FCbHost"); }
    // The combo box's popup list. Its entries can only be clicked or given keys while showPopup
    // has it open.
    QAbstractItemView* List() const { return Hosts()->view(); }

    // Collects every entry's text in list order, so a whole list can be compared against an
    // expected vector in one check.
    std::vector<QString> Entries() const
    {
        std::vector<QString> entries;
        for (int i = 0; i < Hosts()->count(); ++i)
            entries.push_back(Hosts()->itemText(i));
        return entries;
    }

    // The entry whose text starts with AText; -1 when there is none.
    int Entry(const QString& AText) const
    {
        // This is a prefix match and returns the first hit. A display text begins with the profile
        // name, or with the host when the profile has no name, so either one finds the entry.
        for (int i = 0; i < Hosts()->count(); ++i)
            if (Hosts()->itemText(i).startsWith(AText))
                return i;
        return -1;
    }

    // setCurrentIndex alone does not emit activated, because Qt emits that only for a user's
    // choice. Emitting it here runs whatever the window does when someone picks a profile.
    void Choose(int AIndex)
    {
        Hosts()->setCurrentIndex(AIndex);
        emit Hosts()->activated(AIndex);
    }

    // The entry's centre in viewport coordinates, which is where the list's mouse and context-menu
    // events are delivered.
    QPoint EntryCentre(int AIndex) const { return List()->visualRect(List()->model()->index(AIndex, 0)).center(); }

    // Opens the list, right-clicks the entry and picks the menu item that starts with AItem.
    void PickInEntryMenu(int AIndex, const QString& AItem)
    {
        Hosts()->showPopup();
        const QPoint at = EntryCentre(AIndex);
        // A right click goes first and must leave the list open. Only a choice should close the
        // popup, so the next line checks that the list is still visible.
        QTest::mouseClick(List()->viewport(), Qt::RightButton, {}, at);
        ASSERT_TRUE(List()->isVisible()) << "a right click chooses nothing";
        // A context-menu event built by hand, with the local position and its global counterpart,
        // sent straight to the viewport so the list's menu handling runs.
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, List()->viewport()->mapToGlobal(at));
        QApplication::sendEvent(List()->viewport(), &event);
        // Once the entry menu opens, the popup list is expected to close.
        EXPECT_FALSE(List()->isVisible());
        // The menu is looked up among the combo box's children, so it must be created with the
        // combo box as its parent.
        auto* menu = Hosts()->findChild<QMenu*>();
        ASSERT_NE(menu, nullptr);
        // Action texts carry '&' mnemonic markers. These are removed before comparing, so
        // "Umbenennen" matches "&Umbenennen". The action is then made active and triggered with
        // Return, as the keyboard would do it.
        for (QAction* action : menu->actions())
            if (action->text().remove(QLatin1Char('&')).startsWith(AItem)) {
                menu->setActiveAction(action);
                QTest::keyClick(menu, Qt::Key_Return);
                return;
            }
        FAIL() << "no menu item " << Std(AItem);
    }

    // Opens the list on the entry and presses AKey.
    void PressInList(int AIndex, Qt::Key AKey)
    {
        // Setting the view's current index only moves the highlight without choosing anything, so
        // the key that follows acts on that entry.
        Hosts()->showPopup();
        List()->setCurrentIndex(List()->model()->index(AIndex, 0));
        QTest::keyClick(List(), AKey);
        // After F2 or Delete the list is expected to close, the same as after a menu pick.
        EXPECT_FALSE(List()->isVisible());
    }
};

// Fills in the text and accepts, as if the user had typed a name and pressed OK. It is meant to be
// called from a WhenShown callback while the input dialog runs modally.
void AnswerName(QInputDialog& ADialog, const QString& AName)
{
    ADialog.setTextValue(AName);
    ADialog.accept();
}

// Clicks the box's standard button of that kind, which ends the modal box with that answer.
void Answer(QMessageBox& ABox, QMessageBox::StandardButton AButton)
{
    ABox.button(AButton)->click();
}

} // namespace

TEST_F(DeviceProfiles, MeasuringTheSameDeviceWithAnotherVersionKeepsTheSavedV3Credentials)
{
    OpenWindow();
    EnterV3Agent();
    // Saving the passwords is what lets the v3 profile give back both passwords after the restart.
    Find<QCheckBox>("FChkSavePwd")->setChecked(true);
    LoadAndWait();
    // Version index 0 is v1. The second load therefore measures the same host and port as a v1
    // device.
    Find<QComboBox>("FCbVersion")->setCurrentIndex(0);
    Find<QLineEdit>("FEdtCommunity")->setText(QStringLiteral("public"));
    LoadAndWait();
    CloseWindow();

    OpenWindow();
    const QString port = QString::number(FAgent->Port());
    // There is one profile per device and version. The v1 one gets " (v1)" after the name so it
    // can be told apart from the v3 one.
    EXPECT_EQ(Entries(), (std::vector<QString>{QStringLiteral("tarnwell-test (v1)  (127.0.0.1, v1, Port %1)").arg(port),
                                               QStringLiteral("tarnwell-test  (127.0.0.1, v3, Port %1)").arg(port)}));
    // The v3 fields are emptied first, so the values checked below can only come from the saved
    // profile.
    Find<QLineEdit>("FEdtUser")->clear();
    Find<QLineEdit>("FEdtAuthPwd")->clear();
    Find<QLineEdit>("FEdtPrivPwd")->clear();
    Choose(1);
    // Index 2 of the version box is v3.
    EXPECT_EQ(Find<QComboBox>("FCbVersion")->currentIndex(), 2);
    EXPECT_EQ(Find<QLineEdit>("FEdtUser")->text(), QStringLiteral("winuser"));
    EXPECT_EQ(Find<QLineEdit>("FEdtAuthPwd")->text(), QStringLiteral("Win-Auth-12"));
    EXPECT_EQ(Find<QLineEdit>("FEdtPrivPwd")->text(), QStringLiteral("Win-Priv-34"));
}

// The router's v3 profile, then core-sw1's v2c profile, then v3 for core-sw1: the router's
// user and passwords must not go to core-sw1 (which knows a user of that name, with other
// passwords, and logs a failed authentication).
TEST_F(DeviceProfiles, TheV3CredentialsOfOneDeviceNeverTravelToAnother)
{
    // A second agent that knows a user of the same name but with other passwords. Its log is
    // searched later for a failed authentication.
    const TSnmpdAgent core("createUser winuser SHA-256 Core-Auth-56 AES Core-Priv-78\nrwuser winuser priv\n");
    OpenWindow();
    EnterV3Agent();
    LoadAndWait();
    // Same host, the second agent's port, and v2c (index 1): this load makes a second profile.
    Find<QLineEdit>("FEdtPort")->setText(QString::number(core.Port()));
    Find<QComboBox>("FCbVersion")->setCurrentIndex(1);
    Find<QLineEdit>("FEdtCommunity")->setText(QStringLiteral("public"));
    LoadAndWait();
    // The ending of an entry's text, e.g. "Port 1161)". Both profiles share the host, so only the
    // port tells them apart.
    const QString corePort = QStringLiteral("Port %1)").arg(core.Port());
    const QString routerPort = QStringLiteral("Port %1)").arg(FAgent->Port());
    // Finds an entry by its ending rather than by its start, since the entries share the host.
    const auto entry = [&](const QString& APort) {
        for (int i = 0; i < Hosts()->count(); ++i)
            if (Hosts()->itemText(i).endsWith(APort))
                return i;
        return -1;
    };
    ASSERT_GE(entry(routerPort), 0);
    ASSERT_GE(entry(corePort), 0);

    Choose(entry(routerPort));
    ASSERT_EQ(Find<QLineEdit>("FEdtUser")->text(), QStringLiteral("winuser"));
    // Switching from the router's profile to core-sw1's v2c profile and then to v3 must leave the
    // v3 fields empty rather than keep the router's values.
    Choose(entry(corePort));
    Find<QComboBox>("FCbVersion")->setCurrentIndex(2);
    EXPECT_TRUE(Find<QLineEdit>("FEdtUser")->text().isEmpty());
    EXPECT_TRUE(Find<QLineEdit>("FEdtAuthPwd")->text().isEmpty());
    EXPECT_TRUE(Find<QLineEdit>("FEdtPrivPwd")->text().isEmpty());
    // A plain click instead of LoadAndWait. The load only has to finish with some status, and the
    // wait afterwards gives the agent time to write its log before it is read.
    Find<QPushButton>("FBtnLoad")->click();
    WaitFor([&] { return !Status().isEmpty(); });
    QTest::qWait(500);
    EXPECT_EQ(core.Log().find("Authentication failed"), std::string::npos) << core.Log();

    // The router's own v3 profile comes back when its host and port are shown again with v3.
    Choose(entry(routerPort));
    EXPECT_EQ(Find<QLineEdit>("FEdtAuthPwd")->text(), QStringLiteral("Win-Auth-12"));
    // Typing another device's port clears what came with the router's profile.
    QLineEdit* port = Find<QLineEdit>("FEdtPort");
    // Selecting all and typing sends real key presses. A port typed by the user, not set by code,
    // is what has to clear the profile's values.
    port->selectAll();
    QTest::keyClicks(port, QString::number(core.Port()));
    EXPECT_TRUE(Find<QLineEdit>("FEdtAuthPwd")->text().isEmpty());
    EXPECT_TRUE(Find<QLineEdit>("FEdtUser")->text().isEmpty());
}

// Two windows on one settings file: the one closed last no longer writes only its own list.
TEST_F(DeviceProfiles, TwoWindowsKeepEachOthersProfiles)
{
    WriteIni(ThreeDevices);
    // A second window on the same settings file. It reads the three profiles before the first
    // window adds one.
    auto other = std::make_unique<TfrmMain>(std::make_shared<TFakeDialogs>(), false);
    OpenWindow();
    EnterAgent();
    LoadAndWait();
    // Four entries: the three from the file plus the device just loaded.
    ASSERT_EQ(Hosts()->count(), 4);
    // The order matters. This window closes first and the other one, which only ever saw three
    // profiles, closes last. If the last window wrote just its own list, the new profile would be
    // lost.
    CloseWindow();
    other.reset();

    OpenWindow();
    EXPECT_EQ(Hosts()->count(), 4);
    EXPECT_GE(Entry(QStringLiteral("tarnwell-test")), 0) << "the profile the other window added";
    EXPECT_GE(Entry(QStringLiteral("core1.example")), 0);
}

TEST_F(DeviceProfiles, TheWindowTitleNamesTheLoadedDevice)
{
    OpenWindow();
    // Before a load the title is the program name alone. After a load it adds the device name and
    // host, joined by an en dash.
    EXPECT_EQ(FWindow->windowTitle(), QStringLiteral("Tarnwell"));
    EnterAgent();
    LoadAndWait();
    EXPECT_EQ(FWindow->windowTitle(), QStringLiteral("Tarnwell – tarnwell-test (127.0.0.1)"));
}

TEST_F(DeviceProfiles, EntriesAreRenamedAndDeletedInTheOpenListAndStaySo)
{
    WriteIni(ThreeDevices);
    OpenWindow();
    // Unnamed entries show the host first. The versions come from VersionN: 2 gives v3, 0 gives
    // v1, and a missing value gives v2c. A missing PortN gives 161.
    ASSERT_EQ(Entries(), (std::vector<QString>{QStringLiteral("core1.example  (v3, Port 161)"),
                                               QStringLiteral("sw2.example  (v2c, Port 1161)"),
                                               QStringLiteral("10.20.30.40  (v1, Port 161)")}));

    // A taken name is refused and asked for again.
    QString offered;
    // Each dialog opens only as the one before it closes, so every handler registers the next
    // handler before it answers. The order is: name dialog, then the refusal box, then the name
    // dialog again.
    WhenShown<QInputDialog>([&](QInputDialog& ADialog) {
        offered = ADialog.textValue();
        WhenShown<QMessageBox>([](QMessageBox& ABox) {
            EXPECT_EQ(ABox.text(), QStringLiteral("Es gibt schon ein Profil „SW2.example“."));
            WhenShown<QInputDialog>([](QInputDialog& AAgain) { AnswerName(AAgain, QStringLiteral("Kern")); });
            ABox.accept();
        });
        // The name is trimmed and clashes with the host "sw2.example" despite the different case.
        // This shows that an unnamed profile's host counts as its name and that the comparison
        // ignores case.
        AnswerName(ADialog, QStringLiteral(" SW2.example "));
    });
    PickInEntryMenu(0, QStringLiteral("Umbenennen"));
    // The rename dialog offers the profile's current label, which for an unnamed profile is its
    // host.
    EXPECT_EQ(offered, QStringLiteral("core1.example"));
    WhenShown<QInputDialog>([](QInputDialog& ADialog) { AnswerName(ADialog, QStringLiteral("Labor")); });
    PressInList(2, Qt::Key_F2);

    WhenShown<QMessageBox>([](QMessageBox& ABox) { Answer(ABox, QMessageBox::No); });
    PickInEntryMenu(1, QStringLiteral("Löschen"));
    EXPECT_EQ(Hosts()->count(), 3) << "kept when the question is answered No";
    WhenShown<QMessageBox>([](QMessageBox& ABox) {
        EXPECT_EQ(ABox.text(), QStringLiteral("Das Profil „sw2.example“ mit seinen Zugangsdaten löschen?"));
        Answer(ABox, QMessageBox::Yes);
    });
    // Delete on entry 1 removes the sw2 profile after a Yes. The No earlier had kept it.
    PressInList(1, Qt::Key_Delete);
    // A named entry shows its host inside the parentheses, after the name.
    const std::vector<QString> entries{QStringLiteral("Kern  (core1.example, v3, Port 161)"),
                                       QStringLiteral("Labor  (10.20.30.40, v1, Port 161)")};
    EXPECT_EQ(Entries(), entries);
    CloseWindow();

    const App::TIniFile ini = App::TIniFile::LoadFromFile(IniPath());
    // The saved profiles are numbered again from 1 with no gaps. "Kern" keeps its user "admin",
    // "Labor" moves from 3 to 2, and nothing remains under number 3.
    EXPECT_EQ(ini.ReadString("Devices", "Name1", ""), "Kern");
    EXPECT_EQ(ini.ReadString("Devices", "User1", ""), "admin");
    EXPECT_EQ(ini.ReadString("Devices", "Name2", ""), "Labor");
    EXPECT_EQ(ini.ReadString("Devices", "Host3", ""), "");
    OpenWindow();
    EXPECT_EQ(Entries(), entries);
}

TEST_F(DeviceProfiles, TheOpenListShowsEntriesWholeUpToTheScreenWidth)
{
    const std::string longName(400, 'x');
    // A fourth profile with a 400-character name, far wider than any screen.
    WriteIni(std::string(ThreeDevices) + "Name4=" + longName + "\nHost4=10.9.9.9\n");
    OpenWindow();
    Hosts()->showPopup();
    ASSERT_TRUE(List()->isVisible());
    const int screenWidth = Hosts()->screen()->availableGeometry().width();
    // The popup may grow to fit its entries, but never beyond the screen's available width.
    EXPECT_LE(List()->window()->width(), screenWidth);
    // The three short entries fit whole in the viewport and so carry no tooltip. The long one is
    // cut off, and its tooltip holds the full text.
    for (int i = 0; i < 3; ++i) {
        EXPECT_GE(List()->viewport()->width(), List()->sizeHintForIndex(List()->model()->index(i, 0)).width())
            << Std(Hosts()->itemText(i));
        EXPECT_TRUE(Hosts()->itemData(i, Qt::ToolTipRole).isNull());
    }
    EXPECT_EQ(Hosts()->itemData(3, Qt::ToolTipRole).toString(), Hosts()->itemText(3));
    // The popup is closed so it does not stay open when the fixture tears down the window.
    Hosts()->hidePopup();
}
