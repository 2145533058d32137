// The table-shaped rules of the window: panel validation, connection keys, cell texts, filtering,
// sorting and the utilisation colours.
#include "app/theme/app_theme.h"
#include "ui/connection_panel.h"
#include "ui/port_filter_model.h"
#include "ui/port_table_model.h"
#include "ui/utilisation_delegate.h"
#include "util/number_format.h"

#include <QPersistentModelIndex>

#include <gtest/gtest.h>

#include <functional>

using namespace Ui;

namespace {

// The interface indices of the rows the grid shows, top down.
std::vector<int32_t> Shown(const TPortFilterModel& AModel)
{
    // Each row's port is read through the filter model, so the order is the one the grid shows.
    std::vector<int32_t> indices;
    for (int row = 0; row < AModel.rowCount(); ++row)
        indices.push_back(AModel.Port(AModel.index(row, colIdx))->IfIndex);
    return indices;
}

} // namespace

TEST(PanelSettings, PortAndCommunityAreTakenAsTheUserMeansThem)
{
    struct Case { const char* Port; uint16_t Expected; };
    // An empty port field means 161. The lowest and highest ports are taken as typed.
    const Case cases[] = {{"", 161}, {"1161", 1161}, {"1", 1}, {"65535", 65535}};
    for (const Case& c : cases) {
        TConnectionInput input;
        input.Host = QStringLiteral(" router ");
        input.Port = QString::fromLatin1(c.Port);
        Snmp::TSnmpSettings settings;
        EXPECT_EQ(ReadSettings(input, App::TAppOptions::Defaults(), settings).Field, TPanelField::None);
        EXPECT_EQ(settings.Port, c.Expected) << c.Port;
        EXPECT_EQ(settings.Host, "router");
        EXPECT_EQ(settings.Community, "public") << "an empty community means public";
    }
    // Ports out of range, including one that overflows any integer, are refused with the port
    // field named. They are not clamped.
    for (const char* port : {"0", "65536", "70000", "99999999999999999999"}) {
        TConnectionInput input;
        input.Host = QStringLiteral("router");
        input.Port = QString::fromLatin1(port);
        Snmp::TSnmpSettings settings;
        const TSettingsCheck check = ReadSettings(input, App::TAppOptions::Defaults(), settings);
        EXPECT_EQ(check.Field, TPanelField::Port) << port << ": refused, not moved into range";
        EXPECT_EQ(check.Message, QStringLiteral("Der Port muss zwischen 1 und 65535 liegen.")) << port;
    }
    // A community of spaces is not treated as empty, so it does not become "public".
    TConnectionInput spaces;
    spaces.Host = QStringLiteral("router");
    spaces.Community = QStringLiteral("   ");
    Snmp::TSnmpSettings settings;
    ReadSettings(spaces, App::TAppOptions::Defaults(), settings);
    EXPECT_EQ(settings.Community, "   ") << "a community is used exactly as typed";
}

TEST(PanelSettings, TheKeptPortIsTheOneALoadRefusesOrTakes)
{
    // A port that is no number is kept as 0, refused like the load refuses it, not as 161.
    struct Case { const char* Port; int32_t Kept; bool Refused; };
    // SavedDevice keeps an out-of-range number such as 70000 as written, but keeps a value that is
    // no usable number as 0. ReadSettings refuses both.
    const Case cases[] = {
        {"", 161, false}, {"1161", 1161, false}, {"0", 0, true}, {"70000", 70000, true},
        {"99999999999999999999", 0, true},
    };
    for (const Case& c : cases) {
        TConnectionInput input;
        input.Host = QStringLiteral("router");
        input.Port = QString::fromLatin1(c.Port);
        EXPECT_EQ(SavedDevice(input).Port, c.Kept) << c.Port;
        Snmp::TSnmpSettings settings;
        EXPECT_EQ(ReadSettings(input, App::TAppOptions::Defaults(), settings).Field == TPanelField::Port, c.Refused)
            << c.Port;
    }
}

TEST(PanelSettings, APortTypedWithTheHostThatIsNoNumberIsRefusedAsAPort)
{
    // A ":" after the host with no number behind it blames the port, even though the port field
    // itself holds a valid 2161.
    for (const char* host : {"router:", "router:snmp", "127.0.0.1:abc", "[fe80::1]:x"}) {
        TConnectionInput input;
        input.Host = QString::fromLatin1(host);
        input.Port = QStringLiteral("2161");
        Snmp::TSnmpSettings settings;
        const TSettingsCheck check = ReadSettings(input, App::TAppOptions::Defaults(), settings);
        EXPECT_EQ(check.Field, TPanelField::Port) << host;
        EXPECT_EQ(check.Message, QStringLiteral("Der Port muss zwischen 1 und 65535 liegen.")) << host;
    }
}

TEST(PanelSettings, APortTypedWithTheHostWinsOverThePortField)
{
    struct Case { const char* Host; const char* Expected; uint16_t Port; };
    const Case cases[] = {
        {"10.200.0.2:16163", "10.200.0.2", 16163},
        {" core1.example.net:1161 ", "core1.example.net", 1161},
        {"[fe80::1]:1161", "fe80::1", 1161},
        {"[::1]", "::1", 2161},                 // brackets alone: the port field's port
        {"fe80::1", "fe80::1", 2161},           // an IPv6 address without brackets has no port
    };
    for (const Case& c : cases) {
        TConnectionInput input;
        input.Host = QString::fromLatin1(c.Host);
        input.Port = QStringLiteral("2161");
        Snmp::TSnmpSettings settings;
        EXPECT_EQ(ReadSettings(input, App::TAppOptions::Defaults(), settings).Field, TPanelField::None) << c.Host;
        EXPECT_EQ(settings.Host, c.Expected) << c.Host;
        EXPECT_EQ(settings.Port, c.Port) << c.Host;
    }
    // The port field is empty here, so only the 70000 after the host can be refused.
    TConnectionInput input;
    input.Host = QStringLiteral("router:70000");
    Snmp::TSnmpSettings settings;
    EXPECT_EQ(ReadSettings(input, App::TAppOptions::Defaults(), settings).Field, TPanelField::Port)
        << "a port typed with the host is checked as the field's";
}

TEST(PanelSettings, SnmpV3PasswordsNeedEightCharacters)
{
    // The protocols are given as numbers. 0 stands for no protocol, as the cases with empty
    // passwords show.
    struct Case { int Auth; const char* AuthPwd; int Priv; const char* PrivPwd; TPanelField Field; };
    const Case cases[] = {
        {2, "12345678", 2, "abcdefgh", TPanelField::None},
        {2, "1234567", 2, "abcdefgh", TPanelField::AuthPassword},
        {2, "12345678", 2, "abcdefg", TPanelField::PrivPassword},
        {2, "12345678", 0, "", TPanelField::None},
        {0, "", 0, "", TPanelField::None},
        {0, "", 2, "abcdefgh", TPanelField::AuthProtocol},   // privacy needs authentication: said, not dropped
        {4, "äöüäöüäö", 1, "ßßßßßßßß", TPanelField::None},   // characters, not bytes
        {4, "\U0001F600\U0001F600\U0001F600\U0001F600", 0, "", TPanelField::None},   // UTF-16 code units
    };
    for (const Case& c : cases) {
        TConnectionInput input;
        input.Host = QStringLiteral("router");
        input.Version = Snmp::TSnmpVersion::snmpV3;
        input.User = QStringLiteral("admin");
        input.AuthProtocol = static_cast<Snmp::TSnmpAuthProtocol>(c.Auth);
        input.AuthPassword = QString::fromUtf8(c.AuthPwd);
        input.PrivProtocol = static_cast<Snmp::TSnmpPrivProtocol>(c.Priv);
        input.PrivPassword = QString::fromUtf8(c.PrivPwd);
        Snmp::TSnmpSettings settings;
        EXPECT_EQ(ReadSettings(input, App::TAppOptions::Defaults(), settings).Field, c.Field) << c.AuthPwd << "/" << c.PrivPwd;
        // Even a refused input keeps the privacy protocol the user chose instead of clearing it.
        EXPECT_EQ(settings.PrivProtocol, input.PrivProtocol) << "what the user chose is kept";
    }
}

TEST(PanelSettings, ConnectionKeySeesEveryConnectionValue)
{
    Snmp::TSnmpSettings base;
    base.Host = "Router.Example";
    base.Version = Snmp::TSnmpVersion::snmpV3;
    base.UserName = "admin";
    base.AuthPassword = "a";
    base.PrivPassword = "p";
    const std::string key = ConnectionKey(base);
    Snmp::TSnmpSettings same = base;
    same.Host = "router.example";
    same.TimeoutMs = 9999;
    same.Community = "ignored for v3";
    // Host case, time-out and community do not change a v3 key. Every value in the list below
    // does.
    EXPECT_EQ(ConnectionKey(same), key) << "host letter case, time-out and community do not count for v3";
    const std::function<void(Snmp::TSnmpSettings&)> changes[] = {
        [](auto& s) { s.Port = 1161; }, [](auto& s) { s.UserName = "root"; }, [](auto& s) { s.AuthPassword = "b"; },
        [](auto& s) { s.PrivPassword = "q"; }, [](auto& s) { s.ContextName = "vlan1"; },
        [](auto& s) { s.AuthProtocol = Snmp::TSnmpAuthProtocol::authSHA256; },
        [](auto& s) { s.Version = Snmp::TSnmpVersion::snmpV2c; }};
    for (const auto& change : changes) {
        Snmp::TSnmpSettings other = base;
        change(other);
        EXPECT_NE(ConnectionKey(other), key);
    }
    Snmp::TSnmpSettings v2 = base;
    v2.Version = Snmp::TSnmpVersion::snmpV2c;
    Snmp::TSnmpSettings v2other = v2;
    v2other.Community = "private";
    // For v2c, the community is part of the key.
    EXPECT_NE(ConnectionKey(v2), ConnectionKey(v2other));
}

TEST(GridCells, DashesUntilThereIsAMeasurement)
{
    // A comma as the decimal separator. The format is set back at the end so that other tests see
    // the dot.
    Util::SetNumberFormat({",", ":"});
    Snmp::TPortInfo port;
    port.IfIndex = 7;
    port.Descr = "eth7";
    port.OperStatus = 1;
    port.Use64 = true;
    port.SpeedBps = 0;
    // With no sample yet, every figure from the input rate through the output errors shows a dash.
    for (int column = colIn; column <= colErrOut; ++column)
        EXPECT_EQ(TPortTableModel::CellText(port, column), QStringLiteral("-")) << column;
    EXPECT_EQ(TPortTableModel::CellText(port, colSpeed), QStringLiteral("-"));
    EXPECT_EQ(TPortTableModel::CellText(port, colCounter), QStringLiteral("64 bit"));
    port.SampleCount = 1;
    port.InBps = 1234567;
    // 1,234,567 bit/s is 1.234567 Mbit/s, shown with two decimals.
    EXPECT_EQ(TPortTableModel::CellText(port, colIn), QStringLiteral("1,23 Mbit/s"));
    EXPECT_EQ(TPortTableModel::CellText(port, colInPct), QStringLiteral("-")) << "no speed, no percentage";
    port.SpeedBps = 10'000'000;
    // 1,234,567 of 10,000,000 bit/s is 12.34567 %, shown with one decimal.
    EXPECT_EQ(TPortTableModel::CellText(port, colInPct), QStringLiteral("12,3 %"));
    // Once a sample exists, the error counts show 0 instead of a dash.
    EXPECT_EQ(TPortTableModel::CellText(port, colErrIn), QStringLiteral("0"));
    Util::SetNumberFormat({".", ":"});
}

TEST(GridSorting, ColumnsCompareByTheirKeys)
{
    Snmp::TPortInfo a;
    Snmp::TPortInfo b;
    a.IfIndex = 2;
    b.IfIndex = 10;
    a.Name = "eth10";
    b.Name = "ETH9";
    a.SpeedBps = 1'000'000'000;
    b.SpeedBps = 100'000'000;
    a.InBps = 1.0;
    b.InBps = 1.0 + 1e-13;
    a.Use64 = false;
    b.Use64 = true;
    a.AddIp("10.0.0.2/24");
    b.AddIp("9.0.0.1/8");
    struct Case { int Column; int Expected; };
    const Case cases[] = {{colIdx, -1},  {colName, -1},   {colSpeed, 1}, {colIn, 0},
                          {colCounter, -1}, {colIp, 1}, {ColumnCount, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(CompareByColumn(a, b, c.Column), c.Expected) << c.Column;
        // Swapping the arguments must flip the sign, so the comparison is antisymmetric.
        EXPECT_EQ(CompareByColumn(b, a, c.Column), -c.Expected) << c.Column;
    }
}

TEST(UtilisationColour, ThresholdsTakeTheColourAboveThem)
{
    App::ApplySkin(App::TAppSkin::skLight);
    struct Case { double Percent; App::TAlphaColor Colour; };
    // Each threshold belongs to the colour above it: 49.99 % is still the OK colour, and exactly
    // 50 % and exactly 80 % already switch to the next colour. Values above 100 % keep the top
    // colour.
    const Case cases[] = {{0, App::UtilOkColor()}, {49.99, App::UtilOkColor()}, {50, 0xFFE0A000},
                          {79.9, 0xFFE0A000},      {80, 0xFFD03030},            {150, 0xFFD03030}};
    for (const Case& c : cases)
        EXPECT_EQ(PctColor(c.Percent, 50, 80), c.Colour) << c.Percent;
    // Other thresholds move the bands: 15 % lies between 10 and 20 and so gets the middle colour.
    EXPECT_EQ(PctColor(15, 10, 20), 0xFFE0A000u);
}

TEST(GridModel, ReorderingKeepsTheSelectedRowWhileNewRowsReset)
{
    std::vector<Snmp::TPortInfo> ports(3);
    for (int i = 0; i < 3; ++i)
        ports[static_cast<size_t>(i)].IfIndex = i + 1;
    TPortTableModel model;
    TPortFilterModel shown(&model, nullptr);
    int resets = 0;
    // Counts the resets the filter model passes on, to tell a new row set from a new order.
    QObject::connect(&shown, &QAbstractItemModel::modelReset, [&] { ++resets; });
    model.SetRows({&ports[0], &ports[1], &ports[2]});
    EXPECT_EQ(resets, 1);
    // A persistent index on the first row, port 1, which has to follow its interface through the
    // re-sort.
    const QPersistentModelIndex first(shown.index(0, colName));

    // A new sort order of the same rows moves the index with its interface.
    shown.SortBy(colIdx);
    EXPECT_EQ(Shown(shown), (std::vector<int32_t>{3, 2, 1}));
    EXPECT_EQ(resets, 1);
    // Port 1 is now in the last row, and no reset happened, so the persistent index moved with it.
    EXPECT_EQ(first.row(), 2);
    EXPECT_EQ(shown.index(first.row(), colIdx).data().toString(), QStringLiteral("1"));
    EXPECT_EQ(shown.Port(first), &ports[0]);

    // Another set of rows starts over.
    model.SetRows({&ports[2], &ports[0]});
    EXPECT_EQ(resets, 2);
    EXPECT_EQ(shown.rowCount(), 2);
}

TEST(GridFilter, MatchesIndexNamesAliasAndAddresses)
{
    std::vector<Snmp::TPortInfo> ports(4);
    const char* names[] = {"eth0", "eth1", "Port-Channel1", "lo"};
    for (size_t i = 0; i < ports.size(); ++i) {
        ports[i].IfIndex = static_cast<int32_t>(i) + 1;
        ports[i].Name = names[i];
        ports[i].Descr = "Intel Gigabit";
        // Port 2 is the only one with an operational status other than 1, so "only up" hides it.
        ports[i].OperStatus = i == 1 ? 2 : 1;
    }
    ports[1].Alias = "Uplink Serverraum";
    ports[2].AddIp("10.20.30.1/24");
    ports[3].Descr = "Loopback";
    TPortTableModel model;
    model.SetRows({&ports[0], &ports[1], &ports[2], &ports[3]});
    TPortFilterModel shown(&model, nullptr);

    struct Case { const char* Text; bool OnlyUp; std::vector<int32_t> Expected; };
    // Surrounding spaces are trimmed and matching ignores case. "4 lo" finds only port 4, the only
    // port that holds both words. "gigabit" misses port 4 because its description was replaced.
    const Case cases[] = {
        {"", false, {1, 2, 3, 4}},
        {"   ", false, {1, 2, 3, 4}},
        {"", true, {1, 3, 4}},
        {"ETH", false, {1, 2}},
        {"  serverRAUM ", false, {2}},
        {"serverraum", true, {}},
        {"10.20.30", false, {3}},
        {"4 lo", false, {4}},
        {"gigabit", false, {1, 2, 3}},
        {"kein-solches", false, {}},
    };
    for (const Case& c : cases) {
        shown.SetFilter(QString::fromUtf8(c.Text), c.OnlyUp);
        EXPECT_EQ(Shown(shown), c.Expected) << "'" << c.Text << "' only up " << c.OnlyUp;
    }
}

TEST(GridSorting, ClicksTurnTheOrderAndTiesKeepTheIndexOrder)
{
    std::vector<Snmp::TPortInfo> ports(4);
    const uint64_t speeds[] = {100, 1000, 100, 1000};
    const char* names[] = {"b", "A", "a", "c"};
    for (size_t i = 0; i < ports.size(); ++i) {
        ports[i].IfIndex = static_cast<int32_t>(i) + 1;
        ports[i].SpeedBps = speeds[i];
        ports[i].Name = names[i];
    }
    TPortTableModel model;
    // The rows are handed over out of order. The grid still starts sorted by index ascending, with
    // ▲ in the Idx header.
    model.SetRows({&ports[3], &ports[1], &ports[2], &ports[0]});
    TPortFilterModel shown(&model, nullptr);
    const auto header = [&](int AColumn) { return shown.headerData(AColumn, Qt::Horizontal, Qt::DisplayRole); };

    EXPECT_EQ(Shown(shown), (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(header(colIdx).toString(), QStringLiteral("Idx ▲"));
    shown.SortBy(colSpeed);
    // A first click on Speed sorts descending (1000 before 100). Equal speeds keep index order: 2
    // before 4, then 1 before 3.
    EXPECT_EQ(Shown(shown), (std::vector<int32_t>{2, 4, 1, 3})) << "fastest first, ties by index";
    EXPECT_EQ(header(colSpeed).toString(), QStringLiteral("Speed ▼"));
    EXPECT_EQ(header(colIdx).toString(), QStringLiteral("Idx"));
    shown.SortBy(colSpeed);
    EXPECT_EQ(Shown(shown), (std::vector<int32_t>{1, 3, 2, 4}));
    EXPECT_EQ(header(colSpeed).toString(), QStringLiteral("Speed ▲"));
    shown.SortBy(colName);
    // A first click on Name sorts ascending. "A" and "a" are equal ignoring case, so ports 2 and 3
    // stay in index order.
    EXPECT_EQ(Shown(shown), (std::vector<int32_t>{2, 3, 1, 4})) << "names ascending, A-Z case aside";
    shown.SortBy(colName);
    // Descending by name, the tied "A" and "a" still keep index order, 2 before 3.
    EXPECT_EQ(Shown(shown), (std::vector<int32_t>{4, 1, 2, 3}));
    shown.SortBy(ColumnCount);
    // A column that does not exist leaves both the order and the headers as they were.
    EXPECT_EQ(header(colName).toString(), QStringLiteral("Name ▼")) << "no such column: nothing changes";
}

TEST(GridModel, UtilisationRoleGivesThePercentOnlyWhereABarBelongs)
{
    std::vector<Snmp::TPortInfo> ports(2);
    ports[0].SpeedBps = 10'000'000;
    ports[0].SampleCount = 1;
    ports[0].InBps = 2'500'000;
    ports[0].OutBps = 10'000'000;
    ports[1].SpeedBps = 0;   // unknown speed: no bar
    ports[1].SampleCount = 1;
    ports[1].InBps = 2'500'000;
    TPortTableModel model;
    model.SetRows({&ports[0], &ports[1]});
    // 2,500,000 of 10,000,000 bit/s is 25 %, and an outgoing rate equal to the speed is 100 %.
    EXPECT_DOUBLE_EQ(model.index(0, colInPct).data(UtilisationRole).toDouble(), 25.0);
    EXPECT_DOUBLE_EQ(model.index(0, colOutPct).data(UtilisationRole).toDouble(), 100.0);
    // Only the percentage columns carry the role. A rate column such as "In" has no value for it.
    EXPECT_FALSE(model.index(0, colIn).data(UtilisationRole).isValid());
    EXPECT_FALSE(model.index(1, colInPct).data(UtilisationRole).isValid());
    // Without a sample there is no bar, even though the speed and rate are known.
    ports[0].SampleCount = 0;
    EXPECT_FALSE(model.index(0, colInPct).data(UtilisationRole).isValid());
}
