// Alarms reach the desktop: a notification server on a private session bus records what the
// window tells it while a port runs above the red limit, clears and crosses again.
#include "tests/ui/main_window_fixture.h"

#include "monitor/tick.h"
#include "tests/monitor/poll_results.h"
#include "ui/alarm_list.h"
#include "ui/port_grid.h"
#include "util/ole_date.h"

#include <QCheckBox>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QMenu>

using namespace UiTest;

namespace {

// What org.freedesktop.Notifications is asked: the summary and the body of each Notify.
class TNotificationServer : public QDBusVirtualObject {
public:
    // Gives no introspection data; only Notify calls are served, in handleMessage.
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& AMessage, const QDBusConnection& AConnection) override
    {
        // By the notification spec, Notify has eight arguments, with summary and body at indexes 3
        // and 4. Any other member or argument count returns false, so the message counts as not
        // handled.
        if (AMessage.member() != QStringLiteral("Notify") || AMessage.arguments().size() != 8)
            return false;
        Calls.emplace_back(AMessage.arguments().at(3).toString(), AMessage.arguments().at(4).toString());
        // The reply carries a notification id; counting calls makes the ids 1, 2 and so on, each
        // distinct and non-zero.
        AConnection.send(AMessage.createReply(QVariantList{static_cast<uint>(Calls.size())}));
        return true;
    }
    std::vector<std::pair<QString, QString>> Calls;
};

class AlarmNotifications : public MainWindowTest {
protected:
    // A private session bus, as dbus-run-session gives one, before the window first asks for it;
    // one for the suite, as the program's connection to it is made once.
    static void SetUpTestSuite()
    {
        MainWindowTest::SetUpTestSuite();
        // --print-address=1 makes the daemon print its address on stdout ending in a newline; the
        // suite waits up to 10 s for that line.
        FBus = new TestSupport::TChildProcess({"dbus-daemon", "--session", "--nofork", "--print-address=1"});
        ASSERT_TRUE(FBus->WaitForOutput("\n", std::chrono::seconds(10))) << FBus->Output();
        const std::string address = FBus->Output().substr(0, FBus->Output().find('\n'));
        FAddress = new TScopedEnv("DBUS_SESSION_BUS_ADDRESS", address);
        QDBusConnection server =
            QDBusConnection::connectToBus(QString::fromStdString(address), QStringLiteral("notification-server"));
        ASSERT_TRUE(server.isConnected());
        // This named connection owns the service name and the object path; it lasts until
        // TearDownTestSuite disconnects it by that name.
        ASSERT_TRUE(server.registerService(QStringLiteral("org.freedesktop.Notifications")));
        FServer = new TNotificationServer;
        ASSERT_TRUE(server.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), FServer));
    }
    static void TearDownTestSuite()
    {
        // The connection is dropped before the object it serves is deleted; then the address
        // variable is restored and the daemon stopped.
        QDBusConnection::disconnectFromBus(QStringLiteral("notification-server"));
        delete FServer;
        delete FAddress;
        delete FBus;
        MainWindowTest::TearDownTestSuite();
    }
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // The server outlives each test, so calls recorded by earlier tests are cleared.
        FServer->Calls.clear();
    }

    // ASeconds cycles of the loopback interface (10 Mbit/s, the first row) at APct of its speed.
    void Run(int ASeconds, double APct)
    {
        for (int i = 0; i < ASeconds; ++i) {
            // Each cycle adds APct percent of one second at 10 Mbit/s; at 95 % that is 10'000'000
            // / 8 * 95 / 100 = 1'187'500 octets.
            FOctets += static_cast<uint64_t>(10'000'000 / 8 * APct / 100);
            // The tick and the OLE date both advance one second, so every cycle is a second later
            // than the one before.
            FTick += Snmp::TickFrequency;
            FTime += 1.0 / 86400;
            Snmp::TPollResult result = MonitorTest::WithErrors(MonitorTest::PollResult(1, FTick, FOctets, 0), 0, 0);
            result.Time = FTime;
            // The results go straight into the window as one poll per cycle, without asking the
            // agent.
            FWindow->OnPollData({result}, {});
        }
    }

    static inline TNotificationServer* FServer = nullptr;
    static inline TestSupport::TChildProcess* FBus = nullptr;
    static inline TScopedEnv* FAddress = nullptr;
    // Far beyond the loopback's own counter: the first cycle after the real ones is only a new
    // reference.
    uint64_t FOctets = 1'000'000'000'000'000;
    int64_t FTick = Snmp::Tick();
    double FTime = Util::NowOleDate();
};

} // namespace

TEST_F(AlarmNotifications, APortAboveTheLimitForItsSecondsIsToldOnceUntilItClears)
{
    WriteIni("[Optionen]\nRotAbProzent=80\nAlarmAuslastungSekunden=5\n");
    OpenWindow();
    EnterAgent();
    LoadAndWait();
    ASSERT_EQ(Cell(0, colName), QStringLiteral("lo"));
    // A measurement that records; the cycles below are the test's own.
    Find<QPushButton>("FBtnStart")->click();
    ASSERT_TRUE(WaitFor([&] { return Status().startsWith(QStringLiteral("Letzte Abfrage: ")); })) << Std(Status());
    Find<QPushButton>("FBtnStop")->click();
    const std::pair<QString, QString> expected = {QStringLiteral("Tarnwell: tarnwell-test (127.0.0.1)"),
                                                  QStringLiteral("lo: Auslastung über 80 % seit 5 s")};

    // The first of these cycles only sets the new reference, so five calls give four seconds above
    // the limit.
    Run(5, 95);
    Pump(300);
    EXPECT_TRUE(FServer->Calls.empty()) << "four seconds above the limit are not five";
    // Ten more seconds pass the five-second limit; the notification comes once and is not repeated
    // while the load stays high.
    Run(10, 95);
    ASSERT_TRUE(WaitFor([&] { return !FServer->Calls.empty(); }, 5000));
    Pump(300);
    ASSERT_EQ(FServer->Calls.size(), 1u) << "held back while it stands";
    EXPECT_EQ(FServer->Calls[0], expected);
    EXPECT_TRUE(Model()->index(0, colName).data(AlarmRole).toBool()) << "the row is marked";
    auto* list = FWindow->findChild<TAlarmList*>();
    ASSERT_EQ(list->Count(), 1);
    EXPECT_EQ(list->Text(0, 1), QStringLiteral("tarnwell-test (127.0.0.1)"));
    EXPECT_EQ(list->Text(0, 2), QStringLiteral("lo"));

    // Two cycles at 20 % bring the port below the limit and clear the row's mark.
    Run(2, 20);
    EXPECT_FALSE(Model()->index(0, colName).data(AlarmRole).toBool()) << "cleared";
    Run(7, 95);
    ASSERT_TRUE(WaitFor([&] { return FServer->Calls.size() >= 2; }, 5000)) << "crossing again gives another";
    Pump(300);
    EXPECT_EQ(FServer->Calls.size(), 2u);
    EXPECT_EQ(list->Count(), 2);

    // Kept in the recording: the next start lists them.
    CloseWindow();
    // The reopened window uses the same private data folder within this test, so the recorded
    // alarms are there to list.
    OpenWindow();
    list = FWindow->findChild<TAlarmList*>();
    ASSERT_TRUE(WaitFor([&] { return list->Count() == 2; })) << list->Count();
    EXPECT_EQ(list->Text(0, 3), QStringLiteral("Auslastung über 80 % seit 5 s"));
    EXPECT_EQ(list->Text(1, 2), QStringLiteral("lo"));
}

TEST_F(AlarmNotifications, AMutedInterfaceAndADeviceWithoutAlarmsStayQuietAcrossARestart)
{
    // With 0 seconds a single cycle above 80 % is enough, as the later Run(1, 95) shows.
    WriteIni("[Optionen]\nRotAbProzent=80\nAlarmAuslastungSekunden=0\n[Alarme]\nFehler=0\n");
    OpenWindow();
    EnterAgent();
    LoadAndWait();
    // Returns whether the action was checked before it is triggered; triggering toggles it, so
    // each call mutes or unmutes the first row.
    const auto muteAction = [&] {
        std::unique_ptr<QMenu> menu = Find<TPortGrid>("FGrid")->RowMenu(0);
        QAction* mute = menu->findChild<QAction*>(QStringLiteral("ActMuteAlarms"));
        const bool checked = mute->isChecked();
        mute->trigger();
        return checked;
    };
    EXPECT_FALSE(muteAction()) << "muted from the row's menu";
    Run(3, 95);
    Pump(300);
    EXPECT_TRUE(FServer->Calls.empty());
    EXPECT_FALSE(Model()->index(0, colName).data(AlarmRole).toBool());

    EXPECT_TRUE(muteAction()) << "the menu shows it muted; now heard again";
    Run(1, 95);
    ASSERT_TRUE(WaitFor([&] { return FServer->Calls.size() == 1; }, 5000))
        << FServer->Calls.size();
    Run(1, 20);
    EXPECT_FALSE(muteAction());
    Find<QCheckBox>("FChkAlarms")->setChecked(false);
    CloseWindow();

    OpenWindow();
    EXPECT_FALSE(Find<QCheckBox>("FChkAlarms")->isChecked()) << "the device's switch comes back";
    EnterAgent();
    LoadAndWait();
    EXPECT_TRUE(Model()->index(0, colName).data(AlarmMutedRole).toBool()) << "so does the muted interface";
    Find<QCheckBox>("FChkAlarms")->setChecked(true);
    // The tick moves ten seconds ahead of the last cycle before the new window gets its first
    // results.
    FTick += 10 * Snmp::TickFrequency;
    Run(3, 95);
    Pump(300);
    EXPECT_EQ(FServer->Calls.size(), 1u) << "muted, the interface stays quiet with the device's alarms on";
}
