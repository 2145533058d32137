/*
 * Tests TIniFile's reading, writing and saving, along with IniPath, UserDataDir and
 * WriteFileAtomically. The reading tests feed text through FromText and check values, letter case,
 * comments, repeated keys and odd lines. The writing tests compare Text() byte for byte to fix
 * where new keys and sections go and what stays untouched. The saving tests use a temporary folder
 * to check file modes, folder creation, a save cut short by a file size limit and that no
 * temporary file is left behind.
 */
#include "app/ini_file.h"
#include "app/user_paths.h"
#include "tests/support/process.h"
#include "tests/support/scoped_env.h"
#include "util/atomic_file.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <system_error>

using namespace App;
using TestSupport::ReadTextFile;
using TestSupport::TTempDir;
using TestSupport::WriteTextFile;

namespace {

// Counts the entries directly inside a folder; the save tests use it to show that no temporary
// file stays behind.
size_t EntriesIn(const std::string& AFolder)
{
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(AFolder),
                                             std::filesystem::directory_iterator()));
}

} // namespace

TEST(IniFile, EveryValueKindSurvivesTextAndFileRoundTrip)
{
    TIniFile ini;
    ini.WriteString("SNMP", "Host", "switch-kern.example");
    ini.WriteString("SNMP", "Community", "Grüße€ und Leerzeichen");
    ini.WriteString("SNMP", "Leer", "");
    ini.WriteInteger("SNMP", "Port", 161);
    ini.WriteInteger("Zahlen", "Min", std::numeric_limits<int32_t>::min());
    ini.WriteInteger("Zahlen", "Max", std::numeric_limits<int32_t>::max());
    ini.WriteInteger("Zahlen", "Negativ", -42);
    ini.WriteBool("SNMPv3", "SavePasswords", true);
    ini.WriteBool("SNMPv3", "Aus", false);

    const TTempDir dir;
    const std::string path = dir.File("Tarnwell.ini");
    ini.SaveToFile(path);
    // Text parsed back and the saved file must give the same values.
    for (const TIniFile& back : {TIniFile::FromText(ini.Text()), TIniFile::LoadFromFile(path)}) {
        EXPECT_EQ(back.ReadString("SNMP", "Host", "x"), "switch-kern.example");
        EXPECT_EQ(back.ReadString("SNMP", "Community", "x"), "Grüße€ und Leerzeichen");
        EXPECT_EQ(back.ReadString("SNMP", "Leer", "x"), "");
        EXPECT_EQ(back.ReadInteger("SNMP", "Port", 0), 161);
        EXPECT_EQ(back.ReadInteger("Zahlen", "Min", 0), std::numeric_limits<int32_t>::min());
        EXPECT_EQ(back.ReadInteger("Zahlen", "Max", 0), std::numeric_limits<int32_t>::max());
        EXPECT_EQ(back.ReadInteger("Zahlen", "Negativ", 0), -42);
        EXPECT_TRUE(back.ReadBool("SNMPv3", "SavePasswords", false));
        EXPECT_FALSE(back.ReadBool("SNMPv3", "Aus", true));
        EXPECT_EQ(back.ReadString("SNMP", "Fehlt", "Vorgabe"), "Vorgabe");
        EXPECT_EQ(back.ReadInteger("Fehlt", "Port", 7), 7);
    }
    // Sections appear in the order first written and keys in write order, with booleans as 1 and
    // 0. There is one blank line between sections and none after the last.
    EXPECT_EQ(ReadTextFile(path), "[SNMP]\nHost=switch-kern.example\nCommunity=Grüße€ und Leerzeichen\nLeer=\n"
                                  "Port=161\n\n[Zahlen]\nMin=-2147483648\nMax=2147483647\nNegativ=-42\n\n"
                                  "[SNMPv3]\nSavePasswords=1\nAus=0\n");
}

TEST(IniFile, NamesIgnoreLetterCase)
{
    TIniFile ini = TIniFile::FromText("[optionen]\ntimeoutms=5000\n");
    EXPECT_EQ(ini.ReadInteger("Optionen", "TimeoutMs", 0), 5000);
    EXPECT_EQ(ini.ReadInteger("OPTIONEN", "TIMEOUTMS", 0), 5000);
    ini.WriteInteger("Optionen", "TimeoutMs", 2000);
    ini.WriteInteger("OPTIONEN", "Neu", 1);
    // The existing line is changed in place, keeping the file's spelling; no second section.
    EXPECT_EQ(ini.Text(), "[optionen]\ntimeoutms=2000\nNeu=1\n");
    // DeleteKey also matches names without regard to letter case.
    ini.DeleteKey("Optionen", "TIMEOUTMS");
    EXPECT_EQ(ini.Text(), "[optionen]\nNeu=1\n");
}

TEST(IniFile, UnknownSectionsKeysCommentsAndOddLinesAreKeptByteForByte)
{
    const std::string before = "; Tarnwell\r\n\r\n[SNMP]\r\nHost=alt\r\nUnbekannt = bleibt  \r\n";
    const std::string hersteller = "[Hersteller]\r\nName=Müller & Söhne GmbH\r\n"
                                   "Anschrift=Weg 1|12345 Ort\r\n  ; Notiz  \r\n"
                                   "kaputte Zeile ohne Gleichheitszeichen\r\n[halb offen\r\n\r\n";
    const std::string after = "[View]\r\nSplitter=270";
    const TTempDir dir;
    const std::string path = dir.File("Tarnwell.ini");
    WriteTextFile(path, before + hersteller + after);

    TIniFile ini = TIniFile::LoadFromFile(path);
    ini.WriteString("SNMP", "Host", "neu");
    ini.WriteInteger("View", "Chart", 300);
    ini.WriteString("Optionen", "CsvTrennzeichen", "Komma");
    ini.SaveToFile(path);

    // Untouched lines keep their bytes and CRLF endings, and new lines take the file's CRLF as
    // well. View had no final line end, so one is added before Chart, and the new section follows
    // a blank line at the end.
    EXPECT_EQ(ReadTextFile(path), "; Tarnwell\r\n\r\n[SNMP]\r\nHost=neu\r\nUnbekannt = bleibt  \r\n" + hersteller
                                      + "[View]\r\nSplitter=270\r\nChart=300\r\n\r\n"
                                        "[Optionen]\r\nCsvTrennzeichen=Komma\r\n");
    // An unparsable line does not end the section it stands in.
    EXPECT_EQ(ini.ReadString("Hersteller", "Anschrift", ""), "Weg 1|12345 Ort");
}

TEST(IniFile, ReadsHandEditedFile)
{
    // The text mixes a leading byte sequence, # and ; comments, spaces and tabs around names and
    // values, text after a section's closing bracket, repeated keys, an empty key, a second header
    // for the same section and a CRLF line.
    const TIniFile ini = TIniFile::FromText("\xEF\xBB\xBF"
                                            "# Kommentar\n"
                                            "vor=allen Abschnitten\n"
                                            "\n"
                                            "  [ SNMP ]   ; Rest der Zeile\n"
                                            "\tHost \t=  10.0.0.1   \n"
                                            "; Port=1\n"
                                            "Port=162\n"
                                            "Port=999\n"
                                            "Leer =\n"
                                            "=ohne Schlüssel\n"
                                            "Gleich=a=b\n"
                                            "\n"
                                            "[SNMP]\n"
                                            "Doppelt=zweiter Abschnitt\n"
                                            "[Hersteller]\r\n"
                                            "Web=example.org");
    struct Case { const char* Section; const char* Key; const char* Expected; };
    // A repeated section header continues the same section, so Doppelt is found under SNMP. A
    // value is split at the first equals sign only.
    const Case cases[] = {
        {"SNMP", "Host", "10.0.0.1"},
        {"snmp", "port", "162"},            // the first of repeated keys counts
        {"SNMP", "Leer", ""},
        {"SNMP", "Gleich", "a=b"},
        {"SNMP", "Doppelt", "zweiter Abschnitt"},
        {"Hersteller", "Web", "example.org"},
        {"", "vor", "-"},                   // lines before the first section belong to none
        {"SNMP", "; Port", "-"},
        {"SNMP", "", "-"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ini.ReadString(c.Section, c.Key, "-"), c.Expected) << c.Section << '/' << c.Key;
    // The leading bytes stay in Text() unchanged.
    EXPECT_EQ(ini.Text().substr(0, 3), "\xEF\xBB\xBF");
}

TEST(IniFile, IntegersAndBooleansFallBackToTheDefault)
{
    struct Case { const char* Text; int32_t Integer; bool Boolean; };
    // Integers allow surrounding spaces and one sign, decimal digits only, within int32; anything
    // else gives the default 99. A boolean is true for any nonzero integer and false for zero, and
    // otherwise keeps the default.
    const Case cases[] = {
        {"42", 42, true},
        {"  -7 ", -7, true},
        {"+5", 5, true},
        {"0", 0, false},
        {"-0", 0, false},
        {"2", 2, true},
        {"abc", 99, true},
        {"12abc", 99, true},
        {"0x10", 99, true},
        {"1.5", 99, true},
        {"+", 99, true},
        {"+-3", 99, true},
        {"2147483647", 2147483647, true},
        {"2147483648", 99, true},
        {"-2147483648", -2147483647 - 1, true},
        {"-2147483649", 99, true},
        {"", 99, true},
        {"true", 99, true},
    };
    for (const Case& c : cases) {
        const TIniFile ini = TIniFile::FromText(std::string("[A]\nWert=") + c.Text + "\n");
        EXPECT_EQ(ini.ReadInteger("A", "Wert", 99), c.Integer) << c.Text;
        EXPECT_EQ(ini.ReadBool("A", "Wert", true), c.Boolean) << c.Text;
    }
    // Read with default false, so yes is shown to fall back rather than count as true.
    const TIniFile words = TIniFile::FromText("[A]\nWert=yes\n");
    EXPECT_FALSE(words.ReadBool("A", "Wert", false));
}

TEST(IniFile, NewKeysAndSectionsAreLaidOutReadably)
{
    TIniFile ini = TIniFile::FromText("; Kopf\n[SNMP]\nHost=a\n; Ende SNMP\n\n\n[View]\nX=1");
    ini.WriteString("SNMP", "Port", "161");
    ini.WriteString("View", "Y", "2");
    ini.WriteString("Neu", "Z", "3");
    // A new key goes after the section's last non-blank line, even when that line is a comment, so
    // the blank lines before the next section stay where they are. A new section gets one blank
    // line before it, and the missing final line end is added.
    EXPECT_EQ(ini.Text(), "; Kopf\n[SNMP]\nHost=a\n; Ende SNMP\nPort=161\n\n\n[View]\nX=1\nY=2\n\n[Neu]\nZ=3\n");

    TIniFile comment = TIniFile::FromText("; nur ein Kommentar");
    comment.WriteString("A", "B", "C");
    EXPECT_EQ(comment.Text(), "; nur ein Kommentar\n\n[A]\nB=C\n");
}

TEST(IniFile, ValuesCannotAddLinesAndNamesAreChecked)
{
    TIniFile ini;
    ini.WriteString("SNMP", "Community", "a\r\n[Optionen]\nTimeoutMs=1");
    // CR and LF each become a space, so a value cannot start a new line or section, and the
    // TimeoutMs inside it cannot be read.
    EXPECT_EQ(ini.Text(), "[SNMP]\nCommunity=a  [Optionen] TimeoutMs=1\n");
    EXPECT_EQ(ini.ReadInteger("Optionen", "TimeoutMs", 5), 5);
    // Keys are refused when empty, with spaces at either end, with an equals sign or a line break,
    // or when they begin with [ or ;. Such a key would not read back as written.
    for (const char* bad : {"", " Key", "Key ", "a=b", "a\nb", "[x", ";x"})
        EXPECT_THROW(ini.WriteString("SNMP", bad, "v"), std::invalid_argument) << bad;
    for (const char* bad : {"", "a]b", "a\nb"})
        EXPECT_THROW(ini.WriteString(bad, "Key", "v"), std::invalid_argument) << bad;
}

TEST(IniFile, DeleteKeyRemovesEveryOccurrence)
{
    // Every matching key goes, in each section whose name matches without regard to case, while
    // the section headers stay.
    TIniFile ini = TIniFile::FromText("[SNMPv3]\nAuthPassword=a\nUser=u\nauthpassword=b\n[snmpv3]\nAuthPassword=c\n");
    ini.DeleteKey("SNMPv3", "AuthPassword");
    EXPECT_EQ(ini.Text(), "[SNMPv3]\nUser=u\n[snmpv3]\n");
    EXPECT_EQ(ini.ReadString("SNMPv3", "AuthPassword", "weg"), "weg");
}

TEST(IniFile, MissingFileIsEmptyAndUnreadableFileThrows)
{
    const TTempDir dir;
    EXPECT_EQ(TIniFile::LoadFromFile(dir.File("fehlt.ini")).Text(), "");
    // A folder in place of a file cannot be read and throws, unlike a missing file.
    EXPECT_THROW(TIniFile::LoadFromFile(dir.Path()), std::system_error);
}

TEST(IniFile, SaveLeavesAFileOnlyTheUserCanReadInAFolderItMade)
{
    const TTempDir dir;
    const std::string folder = dir.File("config/neu");
    const std::string path = folder + "/Tarnwell.ini";
    TIniFile ini;
    ini.WriteString("SNMP", "Host", "a");
    ini.SaveToFile(path);
    // The file gets 0600, and every folder SaveToFile creates gets 0700.
    EXPECT_EQ(TestSupport::FileMode(path), 0600u);
    EXPECT_EQ(TestSupport::FileMode(folder), 0700u);
    EXPECT_EQ(TestSupport::FileMode(dir.File("config")), 0700u);

    ::chmod(path.c_str(), 0644);
    ini.SaveToFile(path);
    EXPECT_EQ(TestSupport::FileMode(path), 0600u);
    EXPECT_EQ(EntriesIn(folder), 1u);
}

TEST(IniFile, FailedSaveLeavesTheOldFileIntact)
{
    const TTempDir dir;
    const std::string path = dir.File("Tarnwell.ini");
    const std::string old = "[SNMP]\nHost=alt\n[Hersteller]\nName=bleibt\n";
    WriteTextFile(path, old);
    TIniFile ini = TIniFile::LoadFromFile(path);
    ini.WriteString("SNMP", "Host", std::string(20000, 'x'));

    // A file size limit makes the write stop halfway, as a full disk would.
    const std::string text = ini.Text();
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of ending the test
    // process. The limit is half the new text, so the write stops midway.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit half = saved;
    half.rlim_cur = text.size() / 2;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &half), 0);
    EXPECT_THROW(ini.SaveToFile(path), std::system_error);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(ReadTextFile(path), old);
    EXPECT_EQ(EntriesIn(dir.Path()), 1u) << "the temporary file must be gone";
    ini.SaveToFile(path);
    EXPECT_EQ(ReadTextFile(path), text);
}

TEST(IniFile, SaveIntoAPlaceThatIsNoFolderThrows)
{
    const TTempDir dir;
    WriteTextFile(dir.File("datei"), "x");
    // The parent path is a plain file, so the save throws and that file keeps its content.
    EXPECT_THROW(TIniFile().SaveToFile(dir.File("datei/Tarnwell.ini")), std::system_error);
    EXPECT_EQ(ReadTextFile(dir.File("datei")), "x");
}

TEST(UserPaths, FollowTheXdgVariables)
{
    const TTempDir dir;
    {
        const TScopedEnv config("XDG_CONFIG_HOME", dir.File("cfg"));
        const TScopedEnv data("XDG_DATA_HOME", dir.File("data"));
        EXPECT_EQ(IniPath(), std::filesystem::path(dir.File("cfg/Tarnwell.ini")));
        EXPECT_EQ(UserDataDir(), std::filesystem::path(dir.File("data")));
    }
    // Relative or empty values do not count.
    const TScopedEnv home("HOME", dir.Path());
    // With HOME set, empty or relative XDG values fall back to .config and .local/share under it.
    for (const char* value : {"", "relativ/cfg"}) {
        const TScopedEnv config("XDG_CONFIG_HOME", value);
        const TScopedEnv data("XDG_DATA_HOME", value);
        EXPECT_EQ(IniPath(), std::filesystem::path(dir.File(".config/Tarnwell.ini"))) << value;
        EXPECT_EQ(UserDataDir(), std::filesystem::path(dir.File(".local/share"))) << value;
    }
}

TEST(AtomicFile, CreateOnlyNeverReplacesAndLeavesNoTemporaryFile)
{
    const TTempDir dir;
    const std::string path = dir.File("key");
    Util::WriteFileAtomically(path, "erster", Util::TAtomicFile::TMode::CreateOnly, 0600);
    EXPECT_EQ(ReadTextFile(path), "erster");
    EXPECT_EQ(TestSupport::FileMode(path), 0600u);
    try {
        // CreateOnly refuses an existing file with file_exists and leaves its content as it was,
        // while Replace overwrites it.
        Util::WriteFileAtomically(path, "zweiter", Util::TAtomicFile::TMode::CreateOnly, 0600);
        ADD_FAILURE() << "an existing file was replaced";
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code(), std::errc::file_exists);
    }
    EXPECT_EQ(ReadTextFile(path), "erster");
    Util::WriteFileAtomically(path, "dritter", Util::TAtomicFile::TMode::Replace, 0600);
    EXPECT_EQ(ReadTextFile(path), "dritter");
    EXPECT_EQ(EntriesIn(dir.Path()), 1u);
    // Unlike SaveToFile, WriteFileAtomically creates no missing folder and throws instead.
    EXPECT_THROW(Util::WriteFileAtomically(dir.File("fehlt/key"), "x", Util::TAtomicFile::TMode::Replace),
                 std::system_error);
}
