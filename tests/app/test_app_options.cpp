/*
 * Tests TAppOptions: its defaults, how Load reads ini text with clamping and fallbacks, the exact
 * text Save writes and that Load reads it back, the separator character, and the skin name lookup.
 * Expected values are built with With, which is the defaults plus one change, and compared whole,
 * so each case names only what should differ.
 */
#include "app/app_options.h"
#include "app/app_skin.h"
#include "app/ini_file.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace App {

// Readable failures instead of a byte dump.
void PrintTo(const TAppOptions& AOptions, std::ostream* AOut)
{
    *AOut << '{' << AOptions.TimeoutMs << ", " << AOptions.Retries << ", " << AOptions.MaxRepetitions << ", "
          << AOptions.HistorySize << ", " << AOptions.WarnPct << ", " << AOptions.AlarmPct << ", "
          << AOptions.RecordRawDays << ", " << AOptions.RecordMinuteDays << ", " << AOptions.AutoStart << ", "
          << AOptions.Record << ", " << static_cast<int>(AOptions.CsvSeparator) << ", "
          << SkinName(AOptions.Skin) << '}';
}

} // namespace App

using namespace App;

namespace {

// Copies the defaults and applies AChange to them. The cases pass lambdas without captures, which
// is what lets them convert to this function pointer.
TAppOptions With(void (*AChange)(TAppOptions&))
{
    TAppOptions options = TAppOptions::Defaults();
    AChange(options);
    return options;
}

} // namespace

// These defaults are also what Load must give for an empty or missing file, as the next test
// checks.
TEST(AppOptions, DefaultsAreTheDocumentedValues)
{
    const TAppOptions d = TAppOptions::Defaults();
    EXPECT_EQ(d.TimeoutMs, 1500);
    EXPECT_EQ(d.Retries, 1);
    EXPECT_EQ(d.MaxRepetitions, 25);
    EXPECT_EQ(d.HistorySize, 3600);
    EXPECT_EQ(d.WarnPct, 50);
    EXPECT_EQ(d.AlarmPct, 80);
    EXPECT_FALSE(d.AutoStart);
    EXPECT_TRUE(d.Record);
    EXPECT_EQ(d.RecordRawDays, 7);
    EXPECT_EQ(d.RecordMinuteDays, 400);
    EXPECT_EQ(d.CsvSeparator, TCsvSeparator::csvSemicolon);
    EXPECT_EQ(d.Skin, TAppSkin::skDark);
    EXPECT_EQ(d.AlarmSeconds, 30);
    EXPECT_TRUE(d.AlarmUtilisation && d.AlarmErrors && d.AlarmDown && d.AlarmSilent);
    EXPECT_FALSE(d.CloseToTray);
}

TEST(AppOptions, LoadFallsBackAndClamps)
{
    // The numeric cases fix the ranges Load clamps to: TimeoutMs 200 to 30000, Retries 0 to 5,
    // MaxRepetitions 5 to 100, HistorySize 60 to 86400, AlarmSeconds 0 to 3600, WarnPct 1 to 100,
    // RecordRawDays at least 1 and RecordMinuteDays at most 3660. AlarmPct is raised to WarnPct
    // (90 and 70 give 90 and 90, 0 gives 50), and RecordMinuteDays is raised to RecordRawDays (30
    // and 10 give 30 and 30). A value that is no integer keeps the default.
    struct Case { const char* Ini; TAppOptions Expected; };
    // The text cases: separator words ignore case but must match whole, so Pipe or a trailing
    // semicolon keeps the default. Skin is read only from [Darstellung], trimmed and without
    // regard to case, and an unknown or empty name gives skLight, not the default skDark.
    // AutoStart is true for any nonzero integer, while a word such as ja keeps false. The alarm
    // switches count only in [Alarme], so KeineAntwort under [Optionen] changes nothing.
    const Case cases[] = {
        {"", TAppOptions::Defaults()},
        {"[Optionen]\n[Darstellung]\n", TAppOptions::Defaults()},
        {"[Optionen]\nTimeoutMs=50\n", With([](TAppOptions& o) { o.TimeoutMs = 200; })},
        {"[Optionen]\nTimeoutMs=99999\n", With([](TAppOptions& o) { o.TimeoutMs = 30000; })},
        {"[Optionen]\nTimeoutMs=abc\n", TAppOptions::Defaults()},
        {"[Optionen]\nWiederholungen=-1\nBulkMaxEintraege=1\n",
         With([](TAppOptions& o) { o.Retries = 0; o.MaxRepetitions = 5; })},
        {"[Optionen]\nWiederholungen=9\nBulkMaxEintraege=500\n",
         With([](TAppOptions& o) { o.Retries = 5; o.MaxRepetitions = 100; })},
        {"[Optionen]\nGelbAbProzent=90\nRotAbProzent=70\n", With([](TAppOptions& o) { o.WarnPct = 90; o.AlarmPct = 90; })},
        {"[Optionen]\nGelbAbProzent=0\n", With([](TAppOptions& o) { o.WarnPct = 1; })},
        {"[Optionen]\nRotAbProzent=0\n", With([](TAppOptions& o) { o.AlarmPct = 50; })},
        {"[Optionen]\nGelbAbProzent=120\nRotAbProzent=130\n", With([](TAppOptions& o) { o.WarnPct = 100; o.AlarmPct = 100; })},
        {"[Optionen]\nVerlaufMesspunkte=10\n", With([](TAppOptions& o) { o.HistorySize = 60; })},
        {"[Optionen]\nVerlaufMesspunkte=100000\n", With([](TAppOptions& o) { o.HistorySize = 86400; })},
        {"[Optionen]\nCsvTrennzeichen=komma\n", With([](TAppOptions& o) { o.CsvSeparator = TCsvSeparator::csvComma; })},
        {"[Optionen]\nCsvTrennzeichen=TABULATOR\n", With([](TAppOptions& o) { o.CsvSeparator = TCsvSeparator::csvTab; })},
        {"[Optionen]\nCsvTrennzeichen=Pipe\n", TAppOptions::Defaults()},
        {"[Optionen]\nCsvTrennzeichen=Komma;\n", TAppOptions::Defaults()},
        {"[Darstellung]\nSkin=Dunkel-Blau\n", With([](TAppOptions& o) { o.Skin = TAppSkin::skDarkBlue; })},
        {"[Darstellung]\nSkin=  dunkel-orange\n", With([](TAppOptions& o) { o.Skin = TAppSkin::skDarkOrange; })},
        {"[Darstellung]\nSkin=Hell\n", With([](TAppOptions& o) { o.Skin = TAppSkin::skLight; })},
        {"[Darstellung]\nSkin=Lila\n", With([](TAppOptions& o) { o.Skin = TAppSkin::skLight; })},
        {"[Darstellung]\nSkin=\n", With([](TAppOptions& o) { o.Skin = TAppSkin::skLight; })},
        {"[Optionen]\nSkin=Hell\n", TAppOptions::Defaults()},
        {"[Optionen]\nAutoStart=1\n", With([](TAppOptions& o) { o.AutoStart = true; })},
        {"[Optionen]\nAutoStart=0\n", TAppOptions::Defaults()},
        {"[Optionen]\nAutoStart=2\n", With([](TAppOptions& o) { o.AutoStart = true; })},
        {"[Optionen]\nAutoStart=ja\n", TAppOptions::Defaults()},
        {"[Optionen]\nAufzeichnen=0\n", With([](TAppOptions& o) { o.Record = false; })},
        {"[Optionen]\nAufzeichnungMesswerteTage=0\nAufzeichnungMinutenTage=99999\n",
         With([](TAppOptions& o) { o.RecordRawDays = 1; o.RecordMinuteDays = 3660; })},
        {"[Optionen]\nAufzeichnungMesswerteTage=30\nAufzeichnungMinutenTage=10\n",
         With([](TAppOptions& o) { o.RecordRawDays = 30; o.RecordMinuteDays = 30; })},
        {"[Optionen]\nAlarmAuslastungSekunden=99999\n[Alarme]\nFehler=0\nInInfobereichSchliessen=1\n",
         With([](TAppOptions& o) { o.AlarmSeconds = 3600; o.AlarmErrors = false; o.CloseToTray = true; })},
        {"[Optionen]\nAlarmAuslastungSekunden=-5\nKeineAntwort=0\n", With([](TAppOptions& o) { o.AlarmSeconds = 0; })},
    };
    for (const Case& c : cases) {
        TAppOptions loaded;
        loaded.TimeoutMs = 1; // Load must replace everything, not keep old values
        loaded.AutoStart = true;
        loaded.Load(TIniFile::FromText(c.Ini));
        EXPECT_EQ(loaded, c.Expected) << c.Ini;
    }
}

TEST(AppOptions, SaveWritesEveryValueInOrderAndLoadReadsItBack)
{
    TAppOptions options;
    options.TimeoutMs = 2500;
    options.Retries = 3;
    options.MaxRepetitions = 40;
    options.HistorySize = 7200;
    options.WarnPct = 60;
    options.AlarmPct = 95;
    options.RecordRawDays = 14;
    options.RecordMinuteDays = 730;
    options.AutoStart = true;
    options.Record = false;
    options.CsvSeparator = TCsvSeparator::csvTab;
    options.Skin = TAppSkin::skDarkOrange;
    options.AlarmSeconds = 45;
    options.AlarmErrors = false;
    options.AlarmSilent = false;
    options.CloseToTray = true;

    TIniFile ini;
    options.Save(ini);
    // Save writes three sections in a fixed order with a blank line between them, booleans as 1
    // and 0, the separator as a word and the skin by SkinName. Any new or reordered key changes
    // this text.
    EXPECT_EQ(ini.Text(), "[Optionen]\nTimeoutMs=2500\nWiederholungen=3\nBulkMaxEintraege=40\n"
                          "VerlaufMesspunkte=7200\nGelbAbProzent=60\nRotAbProzent=95\n"
                          "AufzeichnungMesswerteTage=14\nAufzeichnungMinutenTage=730\nAlarmAuslastungSekunden=45\n"
                          "AutoStart=1\nAufzeichnen=0\nCsvTrennzeichen=Tabulator\n\n"
                          "[Alarme]\nAuslastung=1\nFehler=0\nInterfaceDown=1\nKeineAntwort=0\nInInfobereichSchliessen=1\n\n"
                          "[Darstellung]\nSkin=Dunkel-Orange\n");
    TAppOptions back;
    back.Load(ini);
    EXPECT_EQ(back, options);

    // The same ini is saved into again for each skin and separator, so Save must overwrite the
    // values already there and each Load must read back the latest.
    for (const TAppSkin skin : AllSkins) {
        for (const TCsvSeparator separator : {TCsvSeparator::csvSemicolon, TCsvSeparator::csvComma, TCsvSeparator::csvTab}) {
            TAppOptions o = TAppOptions::Defaults();
            o.Skin = skin;
            o.CsvSeparator = separator;
            o.AutoStart = false;
            o.Save(ini);
            back.Load(ini);
            EXPECT_EQ(back, o) << SkinName(skin) << ' ' << static_cast<int>(separator);
        }
    }
}

TEST(AppOptions, CsvSeparatorCharFollowsTheTable)
{
    struct Case { TCsvSeparator Separator; char Char; };
    // The value 7 matches no separator and gives the semicolon, the same character as the default.
    const Case cases[] = {
        {TCsvSeparator::csvSemicolon, ';'},
        {TCsvSeparator::csvComma, ','},
        {TCsvSeparator::csvTab, '\t'},
        {static_cast<TCsvSeparator>(7), ';'},
    };
    for (const Case& c : cases) {
        TAppOptions o;
        o.CsvSeparator = c.Separator;
        EXPECT_EQ(o.CsvSeparatorChar(), c.Char) << static_cast<int>(c.Separator);
    }
    EXPECT_STREQ(CsvSeparatorCaptions[0], "Semikolon ( ; )");
    EXPECT_STREQ(CsvSeparatorCaptions[1], "Komma ( , )");
    EXPECT_STREQ(CsvSeparatorCaptions[2], "Tabulator");
}

TEST(AppSkinNames, NamesCaptionsAndLookup)
{
    struct Case { TAppSkin Skin; const char* Name; const char* Caption; };
    const Case cases[] = {
        {TAppSkin::skLight, "Hell", "Hell (System)"},
        {TAppSkin::skDark, "Dunkel", "Dunkel \xE2\x80\x93 grüne Akzente"},
        {TAppSkin::skDarkBlue, "Dunkel-Blau", "Dunkel \xE2\x80\x93 blaue Akzente"},
        {TAppSkin::skDarkOrange, "Dunkel-Orange", "Dunkel \xE2\x80\x93 orange Akzente"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(SkinName(c.Skin), c.Name);
        EXPECT_STREQ(SkinCaption(c.Skin), c.Caption);
        EXPECT_EQ(SkinFromName(c.Name), c.Skin);
    }
    struct Lookup { const char* Text; TAppSkin Skin; };
    // Lookup trims spaces, tabs and line ends and ignores case. A caption, a partial name or empty
    // text matches no name and gives skLight.
    const Lookup lookups[] = {
        {" dunkel-orange ", TAppSkin::skDarkOrange},
        {"\tDUNKEL-BLAU\r\n", TAppSkin::skDarkBlue},
        {"Hell (Windows)", TAppSkin::skLight},
        {"Dunkel \xE2\x80\x93 grüne Akzente", TAppSkin::skLight},
        {"Dunkel-", TAppSkin::skLight},
        {"", TAppSkin::skLight},
    };
    for (const Lookup& l : lookups)
        EXPECT_EQ(SkinFromName(l.Text), l.Skin) << '"' << l.Text << '"';
}
