// The main window driven like a user would, against a real snmpd on loopback.
#include "tests/ui/main_window_fixture.h"

#include "ui/bar_layout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGraphicsOpacityEffect>
#include <QHeaderView>

#include <chrono>
#include <csignal>
#include <thread>

using namespace UiTest;

TEST_F(MainWindowTest, FirstStartShowsTheDefaultsAndClosingWritesTheSettingsFile)
{
    // Nothing is written before this point, so every value checked below is a built-in default and
    // not one read from a settings file.
    OpenWindow();
    EXPECT_EQ(Find<QComboBox>("FCbVersion")->currentText(), QStringLiteral("v2c"));
    EXPECT_EQ(Find<QLineEdit>("FEdtPort")->text(), QStringLiteral("161"));
    EXPECT_EQ(Find<QComboBox>("FCbInterval")->currentText(), QStringLiteral("5 s"));
    EXPECT_EQ(Find<QComboBox>("FCbAuth")->currentText(), QStringLiteral("SHA-1"));
    EXPECT_EQ(Find<QComboBox>("FCbPriv")->currentText(), QStringLiteral("AES-128"));
    EXPECT_TRUE(Find<QWidget>("FBarV3")->isHidden());
    EXPECT_EQ(Find<QLineEdit>("FEdtCommunity")->placeholderText(), QStringLiteral("public"));
    EXPECT_EQ(Status(), QStringLiteral("Bereit. Host und Community eingeben, dann \"Interfaces laden\" oder \"Start\"."));
    // The index column is the initial sort key, ascending, which the header shows by appending "
    // ▲" to its title.
    EXPECT_EQ(Model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Idx ▲"));
    // Opening alone leaves no settings file behind; it appears only once the window is closed,
    // which the checks after CloseWindow rely on.
    EXPECT_FALSE(std::filesystem::exists(IniPath()));
    CloseWindow();

    const std::string ini = TestSupport::ReadTextFile(IniPath());
    // Each of the five section headers has to appear somewhere in the file; the failure message
    // prints the whole text so the missing one can be seen in context.
    for (const char* section : {"[SNMP]", "[SNMPv3]", "[View]", "[Optionen]", "[Darstellung]"})
        EXPECT_NE(ini.find(section), std::string::npos) << section << " missing in\n" << ini;
    // Masking with perms::all drops the file-type bits, so the comparison demands exactly owner
    // read and write (0600); any group or other bit, or a missing owner bit, fails it.
    EXPECT_EQ(std::filesystem::status(IniPath()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(MainWindowTest, VersionAndProtocolsEnableTheirFields)
{
    OpenWindow();
    auto* version = Find<QComboBox>("FCbVersion");
    auto* auth = Find<QComboBox>("FCbAuth");
    auto* priv = Find<QComboBox>("FCbPriv");
    // The label is looked up again on every call, and the cast assumes that the community label
    // carries an opacity effect as its graphics effect.
    const auto opacity = [&] {
        return static_cast<QGraphicsOpacityEffect*>(Find<QLabel>("FLblCommunity")->graphicsEffect())->opacity();
    };
    auto* bar = Find<QWidget>("FBarV3");
    // Index 2 is the entry that shows the SNMPv3 bar; the bar's visibility is checked at once, but
    // its height only after layout has run.
    version->setCurrentIndex(2);
    EXPECT_FALSE(bar->isHidden());
    // Whole rows of controls, as many as the window's width needs.
    EXPECT_TRUE(WaitFor([&] { return bar->height() >= BarHeight && bar->height() % BarHeight == 0; }))
        << bar->height();
    EXPECT_FALSE(Find<QLineEdit>("FEdtCommunity")->isEnabled());
    // A disabled community field also dims its label to 40 % opacity rather than just greying the
    // edit.
    EXPECT_DOUBLE_EQ(opacity(), 0.4);
    EXPECT_TRUE(Find<QLineEdit>("FEdtAuthPwd")->isEnabled());
    EXPECT_TRUE(Find<QLineEdit>("FEdtPrivPwd")->isEnabled());

    // Priv index 0 turns off only the privacy password; the privacy combo itself has to stay
    // usable.
    priv->setCurrentIndex(0);
    EXPECT_FALSE(Find<QLineEdit>("FEdtPrivPwd")->isEnabled());
    EXPECT_TRUE(priv->isEnabled());
    // Auth index 0 turns off the auth password but not the privacy combo, so a privacy setting
    // left over from before can still be changed back.
    auth->setCurrentIndex(0);
    EXPECT_FALSE(Find<QLineEdit>("FEdtAuthPwd")->isEnabled());
    EXPECT_TRUE(priv->isEnabled()) << "a privacy protocol without authentication must be correctable";

    // Leaving v3 hides the bar again and restores the community field together with its label's
    // full opacity.
    version->setCurrentIndex(0);
    EXPECT_TRUE(bar->isHidden());
    EXPECT_TRUE(Find<QLineEdit>("FEdtCommunity")->isEnabled());
    EXPECT_DOUBLE_EQ(opacity(), 1.0);
    // Without interfaces only loading and starting are possible.
    EXPECT_TRUE(Find<QPushButton>("FBtnLoad")->isEnabled());
    EXPECT_TRUE(Find<QPushButton>("FBtnStart")->isEnabled());
    // These four act on loaded interfaces or on a running measurement, so none of them is
    // available on a fresh window.
    for (const char* name : {"FBtnStop", "FBtnExport", "FBtnReset", "FBtnRename"})
        EXPECT_FALSE(Find<QPushButton>(name)->isEnabled()) << name;
}

TEST_F(MainWindowTest, InvalidPanelInputIsRefusedWithItsMessage)
{
    struct Case {
        QString Host;
        int Version;
        QString User;
        QString AuthPwd;
        QString PrivPwd;
        const char* Message;
    };
    // Each case breaks exactly one rule. Host and user made only of spaces count as empty, and the
    // last privacy password is 7 characters but 14 UTF-8 bytes, so its refusal shows that the
    // length is counted in characters.
    const Case cases[] = {
        {QStringLiteral("   "), 1, {}, {}, {}, "Bitte Host bzw. IP-Adresse des Geräts eingeben."},
        {QStringLiteral("router"), 2, QStringLiteral(" "), {}, {}, "Bitte den SNMPv3-Benutzernamen eingeben."},
        {QStringLiteral("router"), 2, QStringLiteral("admin"), QStringLiteral("1234567"), QStringLiteral("12345678"),
         "Das Auth-Passwort muss mindestens 8 Zeichen lang sein (RFC 3414)."},
        {QStringLiteral("router"), 2, QStringLiteral("admin"), QStringLiteral("12345678"), QStringLiteral("äöüäöüä"),
         "Das Privacy-Passwort muss mindestens 8 Zeichen lang sein (RFC 3414)."},
    };
    OpenWindow();
    for (const Case& c : cases) {
        // Clearing first lets back() refer to this case's message and lets the empty check below
        // catch a click that showed nothing.
        FDialogs->Messages.clear();
        Find<QLineEdit>("FEdtHost")->setText(c.Host);
        Find<QComboBox>("FCbVersion")->setCurrentIndex(c.Version);
        Find<QLineEdit>("FEdtUser")->setText(c.User);
        Find<QLineEdit>("FEdtAuthPwd")->setText(c.AuthPwd);
        Find<QLineEdit>("FEdtPrivPwd")->setText(c.PrivPwd);
        // Load and Start run the same validation, so each is clicked and each has to answer with
        // the same warning.
        for (const char* button : {"FBtnLoad", "FBtnStart"}) {
            Find<QPushButton>(button)->click();
            ASSERT_FALSE(FDialogs->Messages.empty()) << c.Message;
            EXPECT_EQ(Std(FDialogs->Messages.back()), c.Message);
            EXPECT_EQ(FDialogs->MessageKinds.back(), TMessageKind::Warning);
        }
        // Load is still enabled, so neither click got past the validation and started a load.
        EXPECT_TRUE(Find<QPushButton>("FBtnLoad")->isEnabled()) << "nothing was started";
    }
}

TEST_F(MainWindowTest, LoadingFillsTheGridAndTheDeviceLine)
{
    OpenWindow();
    EnterAgent();
    Find<QPushButton>("FBtnLoad")->click();
    // The status is set at once in the click handler, before any answer has arrived, and Load
    // stays off while the load runs.
    EXPECT_EQ(Status(), QStringLiteral("Lese Interfaces von 127.0.0.1 ..."));
    EXPECT_FALSE(Find<QPushButton>("FBtnLoad")->isEnabled());
    ASSERT_TRUE(WaitFor([&] { return Status().endsWith(QStringLiteral("Interfaces gefunden.")); })) << Std(Status());

    // An independent snmpbulkwalk of the ifDescr column gives the expected count: -On prints
    // numeric OIDs, -Oq prints one short line per value, and an empty MIBS keeps Net-SNMP from
    // loading MIB files.
    const auto walk = TestSupport::RunProcess({"snmpbulkwalk", "-v2c", "-c", "public", "-On", "-Oq", FAgent->Target(),
                                                "1.3.6.1.2.1.2.2.1.2"},
                                               {{"MIBS", ""}});
    // One output line per interface, so counting newlines gives the number of rows the grid must
    // show.
    const int interfaces = static_cast<int>(std::count(walk.Stdout.begin(), walk.Stdout.end(), '\n'));
    ASSERT_GT(interfaces, 0);
    EXPECT_EQ(Model()->rowCount(), interfaces);
    EXPECT_EQ(Status(), QStringLiteral("%1 Interfaces gefunden.").arg(interfaces));
    // The device line starts with the agent's system name and then the uptime; only the fixed
    // prefix is compared because the uptime keeps changing.
    EXPECT_TRUE(Find<QLabel>("FLblDevice")->text().startsWith(QStringLiteral("Gerät: tarnwell-test   |   Uptime: ")))
        << Std(Find<QLabel>("FLblDevice")->text());
    EXPECT_EQ(Cell(0, colIdx), QStringLiteral("1"));
    EXPECT_EQ(Cell(0, colName), QStringLiteral("lo"));
    // A load reads no counters, so the rate column holds the "-" placeholder until a measurement
    // has run.
    EXPECT_EQ(Cell(0, colIn), QStringLiteral("-"));
    for (const char* name : {"FBtnExport", "FBtnReset", "FBtnRename", "FBtnLoad", "FBtnStart"})
        EXPECT_TRUE(Find<QPushButton>(name)->isEnabled()) << name;
}

TEST_F(MainWindowTest, MeasurementShowsRatesFromTheSecondCycleAndStops)
{
    OpenWindow();
    EnterAgent();
    // Index 0 is the shortest interval, so the following waits need only a few seconds.
    Find<QComboBox>("FCbInterval")->setCurrentIndex(0);
    Find<QPushButton>("FBtnStart")->click();
    // Start without interfaces loads them first and then measures.
    EXPECT_EQ(Status(), QStringLiteral("Lese Interfaces von 127.0.0.1 ..."));
    // Stop is already enabled during that load, so it can cancel the load and not only a
    // measurement.
    EXPECT_TRUE(Find<QPushButton>("FBtnStop")->isEnabled()) << "Stop calls the load off";
    // The panel locks only while a measurement runs.
    ASSERT_TRUE(WaitFor([&] { return !Find<QLineEdit>("FEdtHost")->isEnabled(); })) << Std(Status());
    EXPECT_TRUE(Find<QPushButton>("FBtnStop")->isEnabled());
    ASSERT_TRUE(WaitFor([&] { return Status().startsWith(QStringLiteral("Letzte Abfrage: ")); })) << Std(Status());
    // Rates need two readings: the first cycle only stores reference counters, so the rate cell
    // still shows "-".
    EXPECT_EQ(Cell(0, colIn), QStringLiteral("-")) << "the first cycle only takes the reference reading";
    ASSERT_TRUE(WaitFor([&] { return Cell(0, colIn) != QStringLiteral("-"); }));
    EXPECT_TRUE(Cell(0, colIn).endsWith(QStringLiteral("bit/s"))) << Std(Cell(0, colIn));
    const int rows = Model()->rowCount();
    // The cycle status names how many of the rows were read, as in "3/3 Interfaces gelesen, ",
    // followed by the busiest interface.
    EXPECT_TRUE(Status().contains(QStringLiteral("/%1 Interfaces gelesen, ").arg(rows))) << Std(Status());
    EXPECT_TRUE(Status().contains(QStringLiteral("höchste Auslastung: "))) << Std(Status());

    Find<QPushButton>("FBtnStop")->click();
    EXPECT_EQ(Status(), QStringLiteral("Messung gestoppt."));
    EXPECT_TRUE(Find<QPushButton>("FBtnStart")->isEnabled());
    EXPECT_TRUE(Find<QLineEdit>("FEdtHost")->isEnabled());
    // 1.5 s is more than one cycle at this interval, so a cycle still posting after Stop would
    // have replaced the status by now.
    Pump(1500);
    EXPECT_EQ(Status(), QStringLiteral("Messung gestoppt.")) << "a stopped measurement posts nothing";
}

TEST_F(MainWindowTest, RestartIgnoresTheRetiredThreadsCycles)
{
    OpenWindow();
    EnterAgent();
    Find<QComboBox>("FCbInterval")->setCurrentIndex(0);
    LoadAndWait();
    Find<QPushButton>("FBtnStart")->click();
    // The event loop does not turn for 2.5 s: the thread's first cycles wait in the queue.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    // Stop retires the thread, but its queued results are still waiting to be delivered.
    Find<QPushButton>("FBtnStop")->click();
    // The agent held, the new thread's first cycle cannot have come when the queue turns.
    ::kill(FAgent->Pid(), SIGSTOP);
    Find<QPushButton>("FBtnStart")->click();
    EXPECT_TRUE(Status().startsWith(QStringLiteral("Messung läuft"))) << Std(Status());
    // The queued cycles of the retired thread run now and must be dropped: applied, two of them
    // would already give rates, and the new thread's first cycle could not be a mere reference.
    QApplication::processEvents();
    EXPECT_TRUE(Status().startsWith(QStringLiteral("Messung läuft"))) << Std(Status());
    ::kill(FAgent->Pid(), SIGCONT);
    ASSERT_TRUE(WaitFor([&] { return Status().startsWith(QStringLiteral("Letzte Abfrage: ")); }));
    for (int row = 0; row < Model()->rowCount(); ++row)
        EXPECT_EQ(Cell(row, colIn), QStringLiteral("-")) << "row " << row;
}

TEST_F(MainWindowTest, FailedLoadKeepsTheOldList)
{
    // A 200 ms timeout with no retries makes the failed load below end within a fraction of a
    // second.
    WriteIni("[Optionen]\nTimeoutMs=200\nWiederholungen=0\n");
    OpenWindow();
    EnterAgent();
    LoadAndWait();
    const int rows = Model()->rowCount();
    const QString device = Find<QLabel>("FLblDevice")->text();
    // A free UDP port has no listener, so every request to it times out.
    Find<QLineEdit>("FEdtPort")->setText(QString::number(TestSupport::FreeUdpPort()));
    Find<QPushButton>("FBtnLoad")->click();
    ASSERT_TRUE(WaitFor([&] { return Status().startsWith(QStringLiteral("Fehler: ")); })) << Std(Status());
    EXPECT_TRUE(Status().contains(QStringLiteral("Zeitüberschreitung"))) << Std(Status());
    // The failed load leaves the row count and the device line of the previous, successful load
    // untouched.
    EXPECT_EQ(Model()->rowCount(), rows);
    EXPECT_EQ(Find<QLabel>("FLblDevice")->text(), device);
    ASSERT_FALSE(FDialogs->Messages.empty());
    // The dialog text separates its fixed first line from the error details with two CR LF pairs.
    EXPECT_TRUE(FDialogs->Messages.back().startsWith(QStringLiteral("Die Interfaces konnten nicht gelesen werden:\r\n\r\n")));
    EXPECT_EQ(FDialogs->MessageKinds.back(), TMessageKind::Critical);
    EXPECT_TRUE(Find<QPushButton>("FBtnLoad")->isEnabled());
}

TEST_F(MainWindowTest, SortingAndFiltering)
{
    OpenWindow();
    EnterAgent();
    LoadAndWait();
    const int all = Model()->rowCount();
    ASSERT_GE(all, 2);
    QHeaderView* header = Find<QTableView>("FGrid")->horizontalHeader();
    // Collects the shown text of one column in the grid's current row order, after sorting and
    // filtering.
    const auto column = [&](int AColumn) {
        std::vector<QString> values;
        for (int row = 0; row < Model()->rowCount(); ++row)
            values.push_back(Cell(row, AColumn));
        return values;
    };

    // Emitting sectionClicked acts like a click on the header. A first click on another column
    // sorts it ascending and takes the arrow off Idx.
    emit header->sectionClicked(colName);
    EXPECT_EQ(Model()->headerData(colName, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Name ▲"));
    EXPECT_EQ(Model()->headerData(colIdx, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Idx"));
    auto names = column(colName);
    // Names are compared without regard to case, so "eth0" and "ETH1" sort as if both were
    // lowercase.
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end(), [](const QString& A, const QString& B) {
        return A.compare(B, Qt::CaseInsensitive) < 0;
    }));
    // A second click on the same column reverses the order and turns the arrow to ▼.
    emit header->sectionClicked(colName);
    EXPECT_EQ(Model()->headerData(colName, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Name ▼"));
    emit header->sectionClicked(colIdx);
    auto indexes = column(colIdx);
    // The index column must sort numerically, with "10" after "9", which is why the values are
    // compared with toInt.
    EXPECT_TRUE(std::is_sorted(indexes.begin(), indexes.end(),
                               [](const QString& A, const QString& B) { return A.toInt() < B.toInt(); }));
    // Unlike the other columns, Speed starts in descending order on its first click.
    emit header->sectionClicked(colSpeed);
    EXPECT_EQ(Model()->headerData(colSpeed, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Speed ▼"))
        << "speed starts with the fastest ports";

    auto* filter = Find<QLineEdit>("FEdtFilter");
    // The filter ignores case: "LO" matches the interface named "lo".
    filter->setText(QStringLiteral("LO"));
    ASSERT_GE(Model()->rowCount(), 1);
    EXPECT_EQ(Cell(0, colName), QStringLiteral("lo"));
    // The filter also searches the IP column, and "127.0" matches only the loopback interface.
    filter->setText(QStringLiteral("127.0"));
    ASSERT_EQ(Model()->rowCount(), 1);
    EXPECT_TRUE(Cell(0, colIp).startsWith(QStringLiteral("127.0.0.1/8"))) << Std(Cell(0, colIp));
    // A filter made only of spaces counts as empty and shows every row again.
    filter->setText(QStringLiteral("   "));
    EXPECT_EQ(Model()->rowCount(), all);
    filter->setText(QStringLiteral("kein-solches-interface"));
    EXPECT_EQ(Model()->rowCount(), 0);
    filter->clear();

    // With "only up" checked, every row that is left must have the status "up".
    Find<QCheckBox>("FChkOnlyUp")->setChecked(true);
    for (int row = 0; row < Model()->rowCount(); ++row)
        EXPECT_EQ(Cell(row, colStatus), QStringLiteral("up"));
}

TEST_F(MainWindowTest, PasswordsAreStoredProtectedOnlyWhenAsked)
{
    OpenWindow();
    Find<QLineEdit>("FEdtHost")->setText(QStringLiteral("router.example"));
    Find<QComboBox>("FCbVersion")->setCurrentIndex(2);
    Find<QLineEdit>("FEdtUser")->setText(QStringLiteral("admin"));
    Find<QLineEdit>("FEdtAuthPwd")->setText(QStringLiteral("Geheim-Auth-1"));
    Find<QLineEdit>("FEdtPrivPwd")->setText(QStringLiteral("Geheim-Priv-2"));
    // The save-password checkbox can be checked in this state, with SNMPv3 selected and both
    // passwords entered.
    ASSERT_TRUE(Find<QCheckBox>("FChkSavePwd")->isEnabled());
    Find<QCheckBox>("FChkSavePwd")->setChecked(true);
    CloseWindow();

    std::string ini = TestSupport::ReadTextFile(IniPath());
    // Neither password appears as plain text anywhere in the file, yet the AuthPassword key has a
    // value, so the password is stored in another, protected form.
    EXPECT_EQ(ini.find("Geheim"), std::string::npos) << ini;
    const App::TIniFile stored = App::TIniFile::FromText(ini);
    EXPECT_FALSE(stored.ReadString("SNMPv3", "AuthPassword", "").empty());
    // The version is stored as the combo index, 2 here.
    EXPECT_EQ(stored.ReadInteger("SNMP", "Version", -1), 2);

    OpenWindow();
    // On reopening, both protected passwords are read back into their fields as the original text,
    // and the host comes back with them.
    EXPECT_EQ(Find<QLineEdit>("FEdtAuthPwd")->text(), QStringLiteral("Geheim-Auth-1"));
    EXPECT_EQ(Find<QLineEdit>("FEdtPrivPwd")->text(), QStringLiteral("Geheim-Priv-2"));
    EXPECT_EQ(Find<QLineEdit>("FEdtHost")->text(), QStringLiteral("router.example"));
    // Unchecking the box is enough to make the next close drop both password keys from the file.
    Find<QCheckBox>("FChkSavePwd")->setChecked(false);
    CloseWindow();

    ini = TestSupport::ReadTextFile(IniPath());
    EXPECT_EQ(ini.find("AuthPassword"), std::string::npos) << ini;
    EXPECT_EQ(ini.find("PrivPassword"), std::string::npos) << ini;
    OpenWindow();
    EXPECT_TRUE(Find<QLineEdit>("FEdtAuthPwd")->text().isEmpty());
}

TEST_F(MainWindowTest, AutostartNeedsAHost)
{
    // true is the autostart switch. Without a host the autostart gives up silently and leaves the
    // greeting in the status line.
    OpenWindow(true);
    Pump(300);
    EXPECT_EQ(Status(), QStringLiteral("Bereit. Host und Community eingeben, dann \"Interfaces laden\" oder \"Start\"."));
    EXPECT_TRUE(FDialogs->Messages.empty()) << "without a host nothing was even tried";
    CloseWindow();

    WriteIni("[SNMP]\nHost=127.0.0.1\nPort=" + std::to_string(FAgent->Port()) + "\nCommunity=public\n");
    OpenWindow(true);
    // Right after opening, the status still shows the greeting: the autostart waits until the
    // window has been shown.
    EXPECT_TRUE(Status().startsWith(QStringLiteral("Bereit."))) << "nothing starts before the window is shown";
    // The panel locks only while a measurement runs.
    ASSERT_TRUE(WaitFor([&] { return !Find<QLineEdit>("FEdtHost")->isEnabled(); })) << Std(Status());
    CloseWindow();

    // The option does the same as the switch.
    WriteIni("[SNMP]\nHost=127.0.0.1\nPort=" + std::to_string(FAgent->Port()) + "\n[Optionen]\nAutoStart=1\n");
    OpenWindow(false);
    ASSERT_TRUE(WaitFor([&] { return !Find<QLineEdit>("FEdtHost")->isEnabled(); })) << Std(Status());
}

TEST_F(MainWindowTest, AutostartWithoutSavedSnmpV3PasswordsAsksInTheStatusLine)
{
    // SNMPv3 is chosen with a user and protocols but no stored passwords, so an autostart cannot
    // send any request.
    WriteIni("[SNMP]\nHost=127.0.0.1\nPort=" + std::to_string(FAgent->Port()) +
             "\nVersion=2\n[SNMPv3]\nUser=winuser\nAuthProtocol=4\nPrivProtocol=2\n");
    OpenWindow(true);
    ASSERT_TRUE(WaitFor([&] { return !Status().startsWith(QStringLiteral("Bereit.")); }));
    // The missing passwords are reported in the status line rather than in a dialog.
    EXPECT_EQ(Status(), QStringLiteral("Automatischer Start: Für SNMPv3 werden die Passwörter benötigt. Bitte eingeben, "
                                       "dann \"Start\"."));
    EXPECT_TRUE(FDialogs->Messages.empty()) << Std(FDialogs->Messages.front());
    // Stop stays off, which shows that neither a load nor a measurement was started.
    EXPECT_FALSE(Find<QPushButton>("FBtnStop")->isEnabled());
}

TEST_F(MainWindowTest, InfoTextSummarisesTheConnection)
{
    OpenWindow();
    EnterAgent(QStringLiteral("private"));
    LoadAndWait();
    const std::string info = FWindow->InfoText();
    EXPECT_NE(info.find("Gerät         : 127.0.0.1:" + std::to_string(FAgent->Port()) + "\r\n"), std::string::npos) << info;
    // The community is masked with asterisks, and the check after this one makes sure its plain
    // text "private" appears nowhere in the info text.
    EXPECT_NE(info.find("SNMP          : v2c, Community *******\r\n"), std::string::npos) << info;
    EXPECT_EQ(info.find("private"), std::string::npos);
    EXPECT_NE(info.find("Geräteinfo    : Gerät: tarnwell-test"), std::string::npos) << info;
    // The load is finished and no measurement was started, so the measurement line reads
    // "gestoppt".
    EXPECT_NE(info.find("Messung       : gestoppt\r\n"), std::string::npos) << info;
    // No options were written, so these are the defaults: 1500 ms timeout, 1 retry, GETBULK 25 and
    // a history of 3600 points.
    EXPECT_NE(info.find("Optionen      : Timeout 1500 ms, 1 Wiederholung(en), GETBULK 25, Verlauf 3600 Punkte\r\n"),
              std::string::npos)
        << info;
}
