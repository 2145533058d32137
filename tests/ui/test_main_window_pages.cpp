// Several devices in one window: a page each in tabs, the summary above them, and the pages
// kept in the settings file.
#include "tests/ui/main_window_fixture.h"

#include "tests/support/built_programs.h"
#include "tests/support/loopback_socket.h"

#include <QAction>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <csignal>
#include <fstream>

using namespace UiTest;

namespace {

class DevicePages : public MainWindowTest {
protected:
    QTabWidget* Tabs() const { return Find<QTabWidget>("FTabs"); }
    QTableWidget* Summary() const { return Find<QTableWidget>("FSummary"); }
    // Actions are looked up by object name anywhere in the window.
    void Trigger(const char* AAction) const { FWindow->findChild<QAction*>(QString::fromLatin1(AAction))->trigger(); }

    template <typename TWidget>
    TWidget* InPage(int APage, const char* AName) const
    {
        // The search stays inside one page, since every page has widgets of the same names;
        // EXPECT_NE records the failure but still returns null.
        auto* widget = Tabs()->widget(APage)->findChild<TWidget*>(QString::fromLatin1(AName));
        EXPECT_NE(widget, nullptr) << AName << " on page " << APage;
        return widget;
    }
    QString PageStatus(int APage) const { return InPage<QLabel>(APage, "FLblStatus")->text(); }
    QString SummaryCell(int ARow, int AColumn) const
    {
        const QTableWidgetItem* item = Summary()->item(ARow, AColumn);
        // Cells never filled have no item and read as an empty string.
        return item != nullptr ? item->text() : QString();
    }

    // A new page for the agent with ACommunity, or for AHost when it is given.
    void AddPage(const QString& ACommunity, const QString& AHost = {})
    {
        Trigger("ActNewPage");
        // ActNewPage makes the new page current, so its index is the one filled in.
        const int page = Tabs()->currentIndex();
        InPage<QLineEdit>(page, "FEdtHost")->setText(AHost.isEmpty() ? QString::fromLatin1(TSnmpdAgent::Host) : AHost);
        InPage<QLineEdit>(page, "FEdtPort")->setText(QString::number(FAgent->Port()));
        InPage<QLineEdit>(page, "FEdtCommunity")->setText(ACommunity);
        InPage<QComboBox>(page, "FCbInterval")->setCurrentIndex(0);
    }
};

// The signals the process catches (SigCgt of its status).
uint64_t CaughtSignals(pid_t APid)
{
    // SigCgt in /proc/<pid>/status is a hexadecimal mask of the signals the process handles, bit
    // n-1 for signal n.
    std::ifstream status("/proc/" + std::to_string(APid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigCgt:", 0) == 0)
            return std::stoull(line.substr(7), nullptr, 16);
    // Zero when the file cannot be read or has no such line, as for a process that is gone.
    return 0;
}

} // namespace

TEST_F(DevicePages, DevicesMeasureSideBySideAndComeBackAfterARestart)
{
    FAgent->SetCounterCacheSeconds(0);
    OpenWindow();
    EXPECT_FALSE(Summary()->isVisible()) << "one device: the window as it always was";
    EnterAgent();
    Find<QComboBox>("FCbInterval")->setCurrentIndex(0);
    AddPage(QStringLiteral("private"));
    // Only pages 0 and 1 are started below; this third page stays unloaded and lets the summary
    // show "nicht geladen".
    AddPage(QStringLiteral("public"), QStringLiteral("192.0.2.1"));
    ASSERT_EQ(Tabs()->count(), 3);
    EXPECT_TRUE(Summary()->isVisible());
    // Page 1 got "private", so page 0 keeping "public" shows the panels are separate.
    EXPECT_EQ(InPage<QLineEdit>(0, "FEdtCommunity")->text(), QStringLiteral("public")) << "each page its own panel";

    // Each page measures on its own: both take their cycles at once.
    for (const int page : {0, 1})
        InPage<QPushButton>(page, "FBtnStart")->click();
    ASSERT_TRUE(WaitFor([&] {
        return PageStatus(0).startsWith(QStringLiteral("Letzte Abfrage: ")) &&
               PageStatus(1).startsWith(QStringLiteral("Letzte Abfrage: "));
    })) << Std(PageStatus(0)) << " / " << Std(PageStatus(1));
    ASSERT_EQ(Summary()->rowCount(), 3);
    for (const int row : {0, 1}) {
        EXPECT_EQ(SummaryCell(row, 0), QStringLiteral("tarnwell-test (127.0.0.1)")) << row;
        EXPECT_EQ(SummaryCell(row, 1), QStringLiteral("Messung läuft")) << row;
        EXPECT_EQ(Tabs()->tabText(row), QStringLiteral("tarnwell-test (127.0.0.1)")) << row;
    }
    EXPECT_EQ(SummaryCell(2, 1), QStringLiteral("nicht geladen"));
    EXPECT_EQ(Tabs()->tabText(2), QStringLiteral("Neues Gerät"));
    // The signal is called directly, as a click on the row would send it; the tab and the window
    // title follow.
    Summary()->cellClicked(1, 0);
    EXPECT_EQ(Tabs()->currentIndex(), 1) << "a summary row shows its device";
    EXPECT_EQ(FWindow->windowTitle(), QStringLiteral("Tarnwell – tarnwell-test (127.0.0.1)"));
    InPage<QPushButton>(0, "FBtnStop")->click();
    EXPECT_EQ(SummaryCell(0, 1), QStringLiteral("gestoppt"));
    EXPECT_EQ(SummaryCell(1, 1), QStringLiteral("Messung läuft")) << "stopping one page leaves the other";
    CloseWindow();

    OpenWindow();
    ASSERT_EQ(Tabs()->count(), 3) << "the open devices come back";
    // The page shown at closing, set by the summary click, is shown again.
    EXPECT_EQ(Tabs()->currentIndex(), 1);
    EXPECT_EQ(InPage<QLineEdit>(1, "FEdtCommunity")->text(), QStringLiteral("private"));
    EXPECT_EQ(InPage<QLineEdit>(2, "FEdtHost")->text(), QStringLiteral("192.0.2.1"));
    EXPECT_EQ(InPage<QComboBox>(2, "FCbInterval")->currentIndex(), 0);

    // A page closed leaves nothing behind in the file, the pages after it move up.
    Trigger("ActClosePage");
    ASSERT_EQ(Tabs()->count(), 2);
    CloseWindow();
    const App::TIniFile ini = App::TIniFile::LoadFromFile(IniPath());
    EXPECT_EQ(ini.ReadString("SNMP 2", "Host", ""), "192.0.2.1");
    EXPECT_EQ(ini.ReadString("SNMP 3", "Host", ""), "") << "the third page's section is gone";
    OpenWindow();
    EXPECT_EQ(Tabs()->count(), 2);
}

TEST_F(DevicePages, TheProgramEndedByASignalKeepsItsPages)
{
    // A session that ends, or a service manager, sends SIGTERM: the pages are saved as on closing.
    WriteIni("[Pages]\nCount=3\nCurrent=2\n[SNMP 2]\nHost=192.0.2.7\n[SNMP 3]\nHost=192.0.2.8\n");
    // Leak detection is switched off in the child because a leak report would change its exit
    // code, which must be 0.
    const TScopedEnv noLeakReport("ASAN_OPTIONS", "detect_leaks=0");
    TestSupport::TChildProcess program({TestSupport::WindowProgram()});
    // SIGTERM is 15, so bit 14 (0x4000); waiting for the handler keeps the signal from killing the
    // program with the default action before it can save.
    ASSERT_TRUE(WaitFor([&] { return (CaughtSignals(program.Pid()) & (1ULL << (SIGTERM - 1))) != 0; }))
        << program.Output();
    program.Signal(SIGTERM);
    ASSERT_EQ(program.Wait(std::chrono::seconds(20)), 0) << program.Output();
    const App::TIniFile ini = App::TIniFile::LoadFromFile(IniPath());
    // The written file had no "Optionen" section, so a time-out there shows the program saved
    // before exiting.
    EXPECT_FALSE(ini.ReadString("Optionen", "TimeoutMs", "").empty()) << "saved on the way out";
    EXPECT_EQ(ini.ReadString("SNMP 3", "Host", ""), "192.0.2.8");

    OpenWindow();
    EXPECT_EQ(Tabs()->count(), 3);
    // Count and Current of the written file come back as three pages with the third shown.
    EXPECT_EQ(Tabs()->currentIndex(), 2);
}

TEST_F(DevicePages, EscapeCallsOffTheLoadOfThePageShownOnly)
{
    // A 2000 ms time-out keeps both loads running while Escape is pressed.
    WriteIni("[Optionen]\nTimeoutMs=2000\nWiederholungen=0\n");
    OpenWindow();
    FWindow->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(FWindow.get()));
    const QString silent = QString::number(TestSupport::FreeUdpPort());
    for (int page = 0; page < 2; ++page) {
        if (page > 0)
            Trigger("ActNewPage");
        InPage<QLineEdit>(page, "FEdtHost")->setText(QString::fromLatin1(TSnmpdAgent::Host));
        InPage<QLineEdit>(page, "FEdtPort")->setText(silent);
        InPage<QPushButton>(page, "FBtnLoad")->click();
        ASSERT_TRUE(PageStatus(page).startsWith(QStringLiteral("Lese Interfaces"))) << page;
    }
    // After the second page is added it is the one shown, so Escape must cancel only page 1.
    QTest::keyClick(FWindow.get(), Qt::Key_Escape);
    EXPECT_EQ(PageStatus(1), QStringLiteral("Laden abgebrochen."));
    EXPECT_TRUE(PageStatus(0).startsWith(QStringLiteral("Lese Interfaces"))) << "the hidden page loads on";
}
