// The connection panel's input said at once: ports out of range, also after a restart, a port
// typed with the host, and a load that can be called off.
#include "tests/ui/main_window_fixture.h"

#include "tests/support/loopback_socket.h"

#include <QTest>
#include <QThreadPool>

using namespace UiTest;

namespace {

class PanelInput : public MainWindowTest {
protected:
    void OpenActiveWindow()
    {
        OpenWindow();
        FWindow->activateWindow();
        // ASSERT_TRUE in a void helper returns only from this helper, so a window that never
        // becomes active still lets the calling test run on; the focus checks below compare
        // QApplication::focusWidget and need the active window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(FWindow.get()));
    }
};

} // namespace

TEST_F(PanelInput, APortOutOfRangeIsRefusedAtThePortField)
{
    OpenActiveWindow();
    Find<QLineEdit>("FEdtHost")->setText(QStringLiteral("router"));
    // Zero lies below the range, 65536 is one past it, and twenty nines exceed even an unsigned
    // 64-bit integer (at most 18446744073709551615), so each case must end in the same range
    // message.
    for (const char* port : {"0", "65536", "99999", "99999999999999999999"}) {
        // Cleared per round so that a size of one counts only the message of this click.
        FDialogs->Messages.clear();
        Find<QLineEdit>("FEdtPort")->setText(QString::fromLatin1(port));
        Find<QPushButton>("FBtnLoad")->click();
        ASSERT_EQ(FDialogs->Messages.size(), 1u) << port;
        EXPECT_EQ(FDialogs->Messages[0], QStringLiteral("Der Port muss zwischen 1 und 65535 liegen.")) << port;
        EXPECT_EQ(QApplication::focusWidget(), Find<QLineEdit>("FEdtPort")) << port;
        // The refused text is left in place, so the user can correct it rather than retype it.
        EXPECT_EQ(Find<QLineEdit>("FEdtPort")->text(), QString::fromLatin1(port)) << "the field keeps what was typed";
        EXPECT_TRUE(Find<QPushButton>("FBtnLoad")->isEnabled()) << "nothing was started";
    }
}

TEST_F(PanelInput, ARefusedPortIsStillRefusedAfterARestart)
{
    struct Case { const char* Typed; const char* Shown; };
    // A port is carried from one session to the next: 70000 comes back as typed, while twenty
    // nines come back as "0". Either way the reopened field must still be refused by Load.
    const Case cases[] = {{"70000", "70000"}, {"99999999999999999999", "0"}};
    for (const Case& c : cases) {
        OpenActiveWindow();
        Find<QLineEdit>("FEdtHost")->setText(QStringLiteral("router"));
        Find<QLineEdit>("FEdtPort")->setText(QString::fromLatin1(c.Typed));
        // The second window reads the panel's text back; nothing is clicked before the close, so
        // only what was typed is carried over.
        CloseWindow();
        OpenActiveWindow();
        EXPECT_EQ(Find<QLineEdit>("FEdtPort")->text(), QString::fromLatin1(c.Shown)) << c.Typed;
        Find<QPushButton>("FBtnLoad")->click();
        ASSERT_EQ(FDialogs->Messages.size(), 1u) << c.Typed;
        EXPECT_EQ(FDialogs->Messages[0], QStringLiteral("Der Port muss zwischen 1 und 65535 liegen.")) << c.Typed;
        CloseWindow();
    }
}

TEST_F(PanelInput, APortTypedWithTheHostIsUsedAndMovesToThePortField)
{
    OpenActiveWindow();
    auto* host = Find<QLineEdit>("FEdtHost");
    // The port field holds 161 first, so reaching the agent proves that the port after the colon
    // replaced it.
    Find<QLineEdit>("FEdtPort")->setText(QStringLiteral("161"));
    host->setFocus();
    QTest::keyClicks(host, QStringLiteral("127.0.0.1:") + QString::number(FAgent->Port()));
    // Return in the host field starts the load without a click on Load.
    QTest::keyClick(host, Qt::Key_Return);
    // The found-interfaces status is reached only by a load against the agent's port, which came
    // from the host field.
    ASSERT_TRUE(WaitFor([&] { return Status().endsWith(QStringLiteral("Interfaces gefunden.")); })) << Std(Status());
    EXPECT_TRUE(FDialogs->Messages.empty());
    EXPECT_EQ(host->text(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(Find<QLineEdit>("FEdtPort")->text(), QString::number(FAgent->Port()));
}

TEST_F(PanelInput, APortTypedWithTheHostThatIsNoNumberIsNamedAsAPort)
{
    OpenActiveWindow();
    // A non-numeric port after an IPv4 address, a service name, a bracketed IPv6 address and an
    // empty port after the colon: each is reported as a port error, not as a host error.
    for (const char* typed : {"127.0.0.1:abc", "router:snmp", "[fd00::1]:x1", "core1:"}) {
        FDialogs->Messages.clear();
        Find<QLineEdit>("FEdtHost")->setText(QString::fromLatin1(typed));
        Find<QPushButton>("FBtnLoad")->click();
        ASSERT_EQ(FDialogs->Messages.size(), 1u) << typed;
        EXPECT_EQ(FDialogs->Messages[0], QStringLiteral("Der Port muss zwischen 1 und 65535 liegen.")) << typed;
        EXPECT_TRUE(Find<QPushButton>("FBtnLoad")->isEnabled()) << "nothing was started";
    }
}

TEST_F(PanelInput, ALoadCanBeCalledOffAndLeavesThePreviousList)
{
    // A 300 ms time-out without retries makes the abandoned load end soon, so waitForDone below
    // does not wait long.
    WriteIni("[Optionen]\nTimeoutMs=300\nWiederholungen=0\n");
    OpenActiveWindow();
    EnterAgent();
    LoadAndWait();
    const int rows = Model()->rowCount();
    const QString device = Find<QLabel>("FLblDevice")->text();
    // The first load filled the list; loads against this port only run on until the time-out,
    // which leaves room to cancel them.
    Find<QLineEdit>("FEdtPort")->setText(QString::number(TestSupport::FreeUdpPort()));

    // Both ways of cancelling run on the same window in turn, so the second also checks that the
    // first left the panel ready for another load.
    const std::pair<const char*, std::function<void()>> cancels[] = {
        {"Escape", [&] { QTest::keyClick(FWindow.get(), Qt::Key_Escape); }},
        {"Stop", [&] { Find<QPushButton>("FBtnStop")->click(); }},
    };
    for (const auto& [name, cancel] : cancels) {
        Find<QPushButton>("FBtnLoad")->click();
        // The status changes at once, while the request itself runs on the thread pool that is
        // waited on below.
        ASSERT_TRUE(Status().startsWith(QStringLiteral("Lese Interfaces"))) << name;
        EXPECT_TRUE(Find<QPushButton>("FBtnStop")->isEnabled()) << name << ": the load can be stopped";
        cancel();
        EXPECT_EQ(Status(), QStringLiteral("Laden abgebrochen.")) << name;
        EXPECT_TRUE(Find<QPushButton>("FBtnLoad")->isEnabled()) << name;
        EXPECT_FALSE(Find<QPushButton>("FBtnStop")->isEnabled()) << name;
        // The abandoned load ends in a time-out that nobody hears of.
        QThreadPool::globalInstance()->waitForDone();
        // Results the finished worker posted to the GUI thread are delivered here; without this
        // the checks below would run before a late result could change anything.
        QApplication::processEvents();
        EXPECT_EQ(Status(), QStringLiteral("Laden abgebrochen.")) << name;
        EXPECT_TRUE(FDialogs->Messages.empty()) << name;
        // The row count and device label taken from the first load must survive the cancelled one.
        EXPECT_EQ(Model()->rowCount(), rows) << name;
        EXPECT_EQ(Find<QLabel>("FLblDevice")->text(), device) << name;
    }
}
