// The CSV export file: bytes, quoting, number formats, and what a failure leaves behind.
#include "monitor/csv_export.h"
#include "tests/monitor/number_format_guard.h"
#include "tests/support/process.h"
#include "util/ole_date.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace Snmp;
using MonitorTest::TNumberFormatGuard;
using TestSupport::ReadTextFile;
using TestSupport::TTempDir;

namespace {

// UTF-8 byte order mark; every export starts with it, even one with no samples.
const std::string kBom = "\xEF\xBB\xBF";

// Encodes the given time on one fixed day as an OLE date; the export prints it back as "yyyy-mm-dd
// hh:mm:ss", with the time separator taken from the number format.
double At(int32_t AHour, int32_t AMinute, int32_t ASecond)
{
    return Util::EncodeOleDate({2024, 5, 1, AHour, AMinute, ASecond, 0});
}

// Port 1 carries quotes, a semicolon and a comma so that quoting is exercised. Port 2 has no
// history and so gives no line. Port 3 has no speed, which leaves its percent fields empty. Worked
// case: 12'345'678.5 bit/s on 100'000'000 bit/s gives 12.345…%, shown as 12,35, while the rate
// itself is rounded to 12345679.
std::vector<TPortInfo> SamplePorts()
{
    std::vector<TPortInfo> ports(3);
    ports[0].IfIndex = 1;
    ports[0].Name = "Gi0/1";
    ports[0].Descr = "Port \"1\"; uplink, Keller";
    ports[0].SpeedBps = 100'000'000;
    ports[0].IpAddresses = {"10.0.0.1/8", "fe80::1/64"};
    ports[0].History = {{At(9, 0, 1), 12'345'678.5, 500}, {At(9, 0, 2), 0, 100'000'000}};
    ports[1].IfIndex = 2;
    ports[1].Descr = "eth1";   // no samples: no line
    ports[2].IfIndex = 3;
    ports[2].Descr = "tun0";
    ports[2].Alias = "VPN";
    ports[2].History = {{At(13, 30, 0), 1.4, 2.5}};
    return ports;
}

// Writes into a fresh temporary directory and returns the bytes as read back.
std::string Export(const std::vector<TPortInfo>& APorts, char ASeparator)
{
    TTempDir dir;
    const std::string file = dir.File("traffic.csv");
    WriteCsvFile(file, APorts, ASeparator);
    return ReadTextFile(file);
}

// Sorted so that comparisons do not depend on the order the directory lists its entries in.
std::vector<std::string> DirectoryEntries(const std::string& APath)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(APath))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(CsvExport, QuotingDoublesInnerQuotes)
{
    // Every field is wrapped in quotes, and each inner quote is doubled; the empty string becomes
    // two quotes.
    EXPECT_EQ(CsvQuote(""), "\"\"");
    EXPECT_EQ(CsvQuote("a\"b\"\""), "\"a\"\"b\"\"\"\"\"");
    EXPECT_EQ(CsvQuote("x;y"), "\"x;y\"");
}

TEST(CsvExport, NoSamplesGiveTheHeaderOnly)
{
    // Ports without history give only the header line, which ends with CRLF like every line.
    std::vector<TPortInfo> ports(2);
    EXPECT_EQ(Export(ports, ';'),
              kBom + "Zeit;IfIndex;Name;Beschreibung;IP-Adressen;Speed (bit/s);In (bit/s);Out (bit/s);In %;Out %\r\n");
}

TEST(CsvExport, LinesInListOrderWithLocaleNumbers)
{
    // Lines follow port order, then sample order. Port 3's rates 1.4 and 2.5 round to 1 and 3, and
    // its speed of 0 leaves both percent fields empty.
    TNumberFormatGuard german(",");
    EXPECT_EQ(Export(SamplePorts(), ';'),
              kBom +
                  "Zeit;IfIndex;Name;Beschreibung;IP-Adressen;Speed (bit/s);In (bit/s);Out (bit/s);In %;Out %\r\n"
                  "2024-05-01 09:00:01;1;\"Gi0/1\";\"Port \"\"1\"\"; uplink, Keller\";\"10.0.0.1/8, fe80::1/64\";"
                  "100000000;12345679;500;12,35;0,00\r\n"
                  "2024-05-01 09:00:02;1;\"Gi0/1\";\"Port \"\"1\"\"; uplink, Keller\";\"10.0.0.1/8, fe80::1/64\";"
                  "100000000;0;100000000;0,00;100,00\r\n"
                  "2024-05-01 13:30:00;3;\"tun0\";\"VPN\";\"\";0;1;3;;\r\n");
}

TEST(CsvExport, CommaSeparatorUsesADecimalPoint)
{
    // With a comma as field separator, the decimals switch to a point so they cannot split a
    // field; the time separator "." still comes from the guard.
    TNumberFormatGuard german(",", ".");
    const std::string text = Export(SamplePorts(), ',');
    EXPECT_NE(text.find("\r\n2024-05-01 09.00.01,1,\"Gi0/1\",\"Port \"\"1\"\"; uplink, Keller\","
                        "\"10.0.0.1/8, fe80::1/64\",100000000,12345679,500,12.35,0.00\r\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(",0,1,3,,\r\n"), std::string::npos) << "speed 0: two empty fields at the end";
}

TEST(CsvExport, TabSeparator)
{
    TNumberFormatGuard german(",");
    const std::string text = Export(SamplePorts(), '\t');
    EXPECT_NE(text.find("Zeit\tIfIndex\tName\t"), std::string::npos);
    // A tab does not clash with the locale's decimal comma, so the comma stays.
    EXPECT_NE(text.find("\t100000000\t12345679\t500\t12,35\t0,00\r\n"), std::string::npos) << text;
}

TEST(CsvExport, ReplacesAnExistingFileWithAnOrdinaryOne)
{
    TTempDir dir;
    const std::string file = dir.File("traffic.csv");
    TestSupport::WriteTextFile(file, "old content that is longer than the new file will be ..........");
    // A known umask makes the new file's mode predictable (0644); the old mask is put back at
    // once.
    const mode_t mask = ::umask(022);
    WriteCsvFile(file, std::vector<TPortInfo>(1), ';');
    ::umask(mask);
    EXPECT_TRUE(ReadTextFile(file).starts_with(kBom + "Zeit;"));
    EXPECT_TRUE(ReadTextFile(file).ends_with("Out %\r\n"));
    struct stat info{};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
    EXPECT_EQ(DirectoryEntries(dir.Path()), std::vector<std::string>{"traffic.csv"});
}

TEST(CsvExport, FailuresNameTheFileAndTheReason)
{
    TTempDir dir;
    // A folder that does not exist, and a target that is itself a folder.
    const struct Case { std::string File; std::string Reason; } cases[] = {
        {dir.File("missing/traffic.csv"), "Ordner nicht gefunden"},
        {dir.Path(), "Der Name bezeichnet einen Ordner"},
    };
    for (const Case& c : cases) {
        try {
            WriteCsvFile(c.File, SamplePorts(), ';');
            ADD_FAILURE() << c.File;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "Die Datei \"" + c.File + "\" konnte nicht geschrieben werden: " + c.Reason);
        }
    }
    // A failed export creates nothing in the directory.
    EXPECT_TRUE(DirectoryEntries(dir.Path()).empty());
}

TEST(CsvExport, AFailedWriteKeepsTheOldFile)
{
    TTempDir dir;
    const std::string file = dir.File("traffic.csv");
    TestSupport::WriteTextFile(file, "previous export");
    std::vector<TPortInfo> ports(1);
    ports[0].History.resize(10'000);

    // A file size limit makes the write fail part-way, as a full disk would.
    rlimit previous{};
    ::getrlimit(RLIMIT_FSIZE, &previous);
    // Ignoring SIGXFSZ turns an oversized write into an error return instead of ending the test
    // process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = previous;
    // The limit lies below what 10'000 sample lines need, so the write fails part-way.
    small.rlim_cur = 100'000;
    ::setrlimit(RLIMIT_FSIZE, &small);
    std::string message;
    try {
        WriteCsvFile(file, ports, ';');
    } catch (const std::runtime_error& e) {
        message = e.what();
    }
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(message, "Die Datei \"" + file + "\" konnte nicht geschrieben werden: Die Datei ist zu groß");
    // The old content stays intact, so the export is written elsewhere first and only then takes
    // the file's place.
    EXPECT_EQ(ReadTextFile(file), "previous export");
    EXPECT_EQ(DirectoryEntries(dir.Path()), std::vector<std::string>{"traffic.csv"}) << "no temporary file is left";
}
