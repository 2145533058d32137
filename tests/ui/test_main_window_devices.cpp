// The host drop-down of saved devices, with the settings file it lives in.
#include "tests/ui/main_window_fixture.h"

#include <QCheckBox>
#include <QComboBox>

using namespace UiTest;

namespace {

class SavedDevices : public MainWindowTest {
protected:
    QComboBox* Hosts() const { return Find<QComboBox>("FCbHost"); }

    // Picks an entry as the user does in the open drop-down.
    void Choose(int AIndex)
    {
        Hosts()->setCurrentIndex(AIndex);
        // Setting the index from code does not emit activated, which Qt emits only for user
        // interaction, so the signal is sent by hand to make the window fill the panel as it would
        // after a real choice.
        emit Hosts()->activated(AIndex);
    }
};

} // namespace

TEST_F(SavedDevices, LoadedDevicesAreOfferedAgainAndChoosingOneFillsThePanel)
{
    // Entry 2 has a port that is not a number, and entry 3 has no port. The foreign section ahead
    // of Devices must survive the window rewriting the file (checked after closing).
    WriteIni("[Hersteller]\nName=Eigenbau\n"
             "[Devices]\n"
             "Host1=router.example\nPort1=1161\nVersion1=2\nUser1=admin\nAuthProtocol1=4\nPrivProtocol1=3\n"
             "Context1=vlan-20\n"
             "Host2=kaputt.example\nPort2=abc\n"
             "Host3=sw2.example\nVersion3=0\nCommunity3=lesen\n");
    OpenWindow();
    // Only entries 1 and 3 are offered, because the unreadable port makes the whole of entry 2 be
    // dropped rather than half-filled.
    ASSERT_EQ(Hosts()->count(), 2) << "the damaged entry is skipped";
    EXPECT_TRUE(Hosts()->itemText(0).startsWith(QStringLiteral("router.example")));
    EXPECT_TRUE(Find<QLineEdit>("FEdtHost")->text().isEmpty()) << "the list does not choose for the user";

    EnterAgent();
    LoadAndWait();
    // A successful load adds the agent as a new saved device, so the two entries read from the
    // file become three.
    ASSERT_EQ(Hosts()->count(), 3);
    EXPECT_TRUE(Hosts()->itemText(0).startsWith(QStringLiteral("tarnwell-test  (127.0.0.1, v2c")))
        << "newest first, named after its sysName";
    EXPECT_EQ(Find<QLineEdit>("FEdtHost")->text(), QStringLiteral("127.0.0.1"));

    Choose(1);
    EXPECT_EQ(Find<QLineEdit>("FEdtHost")->text(), QStringLiteral("router.example"));
    EXPECT_EQ(Find<QLineEdit>("FEdtPort")->text(), QStringLiteral("1161"));
    // The combo indexes match the raw numbers in the file (Version1=2, AuthProtocol1=4,
    // PrivProtocol1=3), so the stored values are used directly as indexes.
    EXPECT_EQ(Find<QComboBox>("FCbVersion")->currentIndex(), 2);
    EXPECT_EQ(Find<QLineEdit>("FEdtUser")->text(), QStringLiteral("admin"));
    EXPECT_EQ(Find<QComboBox>("FCbAuth")->currentIndex(), 4);
    EXPECT_EQ(Find<QComboBox>("FCbPriv")->currentIndex(), 3);
    EXPECT_EQ(Find<QLineEdit>("FEdtContext")->text(), QStringLiteral("vlan-20"));
    Choose(2);
    EXPECT_EQ(Find<QLineEdit>("FEdtHost")->text(), QStringLiteral("sw2.example"));
    // Entry 3 has no port, so the field falls back to 161.
    EXPECT_EQ(Find<QLineEdit>("FEdtPort")->text(), QStringLiteral("161"));
    EXPECT_EQ(Find<QComboBox>("FCbVersion")->currentIndex(), 0);
    EXPECT_EQ(Find<QLineEdit>("FEdtCommunity")->text(), QStringLiteral("lesen"));
    CloseWindow();

    // On closing, the list is written back newest first: the agent becomes entry 1, the two older
    // devices shift to 2 and 3, and nothing is left as entry 4.
    const App::TIniFile ini = App::TIniFile::LoadFromFile(IniPath());
    EXPECT_EQ(ini.ReadString("Hersteller", "Name", ""), "Eigenbau");
    EXPECT_EQ(ini.ReadString("Devices", "Host1", ""), "127.0.0.1");
    EXPECT_EQ(ini.ReadInteger("Devices", "Port1", 0), FAgent->Port());
    EXPECT_EQ(ini.ReadString("Devices", "Host2", ""), "router.example");
    EXPECT_EQ(ini.ReadString("Devices", "Host3", ""), "sw2.example");
    EXPECT_EQ(ini.ReadString("Devices", "Host4", ""), "");
    // Reopening reads the rewritten file back, so all three devices are offered again.
    OpenWindow();
    EXPECT_EQ(Hosts()->count(), 3);
}

TEST_F(SavedDevices, PasswordsComeBackOnlyWhenTheyMayBeSaved)
{
    OpenWindow();
    EnterV3Agent();
    Find<QCheckBox>("FChkSavePwd")->setChecked(true);
    LoadAndWait();
    CloseWindow();
    std::string text = TestSupport::ReadTextFile(IniPath());
    // No text starting with "Win-" appears in the file, yet AuthPassword1 is non-empty, so the
    // passwords are written in some other form than the typed text.
    EXPECT_EQ(text.find("Win-"), std::string::npos) << text;
    EXPECT_FALSE(App::TIniFile::FromText(text).ReadString("Devices", "AuthPassword1", "").empty()) << text;

    OpenWindow();
    // Another host, a wrong password and an empty privacy field are entered first, so the values
    // checked below can only come from the saved entry.
    Find<QLineEdit>("FEdtHost")->setText(QStringLiteral("anderes.example"));
    Find<QLineEdit>("FEdtAuthPwd")->setText(QStringLiteral("falsch-falsch"));
    Find<QLineEdit>("FEdtPrivPwd")->clear();
    Choose(0);
    EXPECT_EQ(Find<QLineEdit>("FEdtHost")->text(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(Find<QLineEdit>("FEdtUser")->text(), QStringLiteral("winuser"));
    EXPECT_EQ(Find<QLineEdit>("FEdtAuthPwd")->text(), QStringLiteral("Win-Auth-12"));
    EXPECT_EQ(Find<QLineEdit>("FEdtPrivPwd")->text(), QStringLiteral("Win-Priv-34"));
    // Turning the option off before closing must remove the stored password keys from the file.
    Find<QCheckBox>("FChkSavePwd")->setChecked(false);
    CloseWindow();
    text = TestSupport::ReadTextFile(IniPath());
    EXPECT_EQ(text.find("Password1"), std::string::npos) << text;

    // Unsaved, another device's passwords are not left in the fields either.
    OpenWindow();
    Find<QLineEdit>("FEdtAuthPwd")->setText(QStringLiteral("falsch-falsch"));
    Choose(0);
    EXPECT_TRUE(Find<QLineEdit>("FEdtAuthPwd")->text().isEmpty());
}
