// The window's actions on loaded interfaces: CSV export, changing a description, the menu.
#include "tests/ui/main_window_fixture.h"

#include "app/theme/app_theme.h"
#include "util/number_format.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTest>

#include <csignal>
#include <set>
#include <utility>
#include <sys/resource.h>

using namespace UiTest;

namespace {

// The default export header: ten columns separated by semicolons, beginning with the time and
// ending with both percentages.
constexpr const char* kHeader = "Zeit;IfIndex;Name;Beschreibung;IP-Adressen;Speed (bit/s);In (bit/s);Out (bit/s);In %;Out %";

// Splits the text at CR LF. Empty input gives no lines, and text that ends in a bare LF or a line
// without a terminator fails the check below.
std::vector<std::string> Lines(const std::string& AText)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = AText.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(AText.substr(start, end - start));
    // After the loop, start stands just past the last CR LF, so it equals the size only if nothing
    // is left over after it.
    EXPECT_EQ(start, AText.size()) << "every line ends with CR LF";
    return lines;
}

// Compares the exact text, & mnemonic included, over every QAction below the window and returns
// the first match; when nothing matches it records a non-fatal failure and returns nullptr.
QAction* MenuAction(QWidget& AWindow, const QString& AText)
{
    for (QAction* action : AWindow.findChildren<QAction*>())
        if (action->text() == AText)
            return action;
    ADD_FAILURE() << "no menu item " << AText.toStdString();
    return nullptr;
}

// Restores the decimal separator the other tests expect.
class TNumberFormatScope {
public:
    // Copies the whole current format and changes only its decimal separator, so the scope does
    // not touch the other fields.
    explicit TNumberFormatScope(const std::string& ADecimal) : FOld(Util::NumberFormat())
    {
        Util::TNumberFormat format = FOld;
        format.DecimalSeparator = ADecimal;
        Util::SetNumberFormat(format);
    }
    ~TNumberFormatScope() { Util::SetNumberFormat(FOld); }

private:
    Util::TNumberFormat FOld;
};

// Adds helpers that set and read ifAlias on the agent directly with Net-SNMP tools, without going
// through the window.
class WindowActions : public MainWindowTest {
protected:
    void SetAgentAlias(int AIfIndex, const std::string& AText)
    {
        // Writes ifAlias (1.3.6.1.2.1.31.1.1.1.18.<ifIndex>) as a string with the write community
        // "private"; a non-zero exit ends the calling test.
        const auto result = TestSupport::RunProcess({"snmpset", "-v2c", "-c", "private", FAgent->Target(),
                                                     "1.3.6.1.2.1.31.1.1.1.18." + std::to_string(AIfIndex), "s", AText},
                                                    {{"MIBS", ""}});
        ASSERT_EQ(result.ExitCode, 0) << result.Stderr;
    }

    // The alias as the agent holds it, read with Net-SNMP in hex so that any bytes come back as they are.
    std::string AgentAlias(int AIfIndex)
    {
        const auto result = TestSupport::RunProcess({"snmpget", "-v2c", "-c", "public", "-Oqv", "-Ox", FAgent->Target(),
                                                     "1.3.6.1.2.1.31.1.1.1.18." + std::to_string(AIfIndex)},
                                                    {{"MIBS", ""}});
        std::string bytes;
        // Removes every character that is not a hex digit and rebuilds the bytes from the pairs:
        // "C3 BC" becomes the two bytes of "ü". A trailing single digit is ignored.
        const std::string hex = QString::fromStdString(result.Stdout).remove(QRegularExpression(QStringLiteral("[^0-9A-Fa-f]"))).toStdString();
        for (size_t i = 0; i + 1 < hex.size(); i += 2)
            bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
        return bytes;
    }

    // Answers the description dialog with the given text and community; after a failed write
    // the user gives up and cancels.
    void AnswerDescription(const QString& ADescription, const QString& ACommunity)
    {
        // answered is a mutable copy inside the lambda: std::exchange returns its old value, so
        // the first call fills in the answer and returns true, and any later call returns false,
        // which cancels the dialog. Each call of this helper starts over with a fresh flag.
        FDialogs->DescriptionAnswer = [=, answered = false](QString& AText, QString& ACommunityOut) mutable {
            if (std::exchange(answered, true))
                return false;
            // The helper trims the text itself, so the window gets the description without leading
            // or trailing spaces.
            AText = ADescription.trimmed();
            ACommunityOut = ACommunity;
            return true;
        };
    }

    void WaitForRenameEnd()
    {
        // Rename comes back on only when the write has finished, so waiting for it marks the end
        // of the background write.
        ASSERT_TRUE(WaitFor([&] { return Find<QPushButton>("FBtnRename")->isEnabled(); })) << Std(Status());
    }
};

} // namespace

// A measurement goes on, and the status line tells of every cycle: the answer to the export
// stays long enough to be read (unless a cycle fails).
TEST_F(WindowActions, TheExportsAnswerStaysWhileTheMeasurementGoesOn)
{
    OpenWindow();
    EnterAgent();
    MeasureSomeSamples();
    Find<QPushButton>("FBtnStart")->click();
    ASSERT_TRUE(WaitFor([&] { return Status().startsWith(QStringLiteral("Letzte Abfrage: ")); })) << Std(Status());
    // The export file lives in the fixture's home folder.
    const std::string file = FHome.File("while.csv");
    FDialogs->SaveFileName = QString::fromStdString(file);
    Find<QPushButton>("FBtnExport")->click();
    const QString exported = QStringLiteral("Exportiert: ") + QString::fromStdString(file);
    // The export's answer replaces the cycle status at once.
    ASSERT_EQ(Status(), exported);
    // At a 1 s interval this covers at least two cycles, each of which would otherwise have
    // overwritten the export's answer.
    QTest::qWait(2500);   // two cycles and more at 1 s
    EXPECT_EQ(Status(), exported);
    // After at most the message hold time plus 3 s, the cycle status has to take the line back.
    ASSERT_TRUE(WaitFor([&] { return Status().startsWith(QStringLiteral("Letzte Abfrage: ")); },
                        static_cast<int>(TDevicePage::MessageHoldMs) + 3000))
        << "and then gives way to the cycles";
    Find<QPushButton>("FBtnStop")->click();
}

// An agent whose counters refresh every 2 s, measured every second: the window says once, in
// its status line and not in a dialog, which interval suits it, and not again after a restart.
TEST_F(WindowActions, TheIntervalHintComesOncePerDeviceInTheStatusLine)
{
    // The agent refreshes its counters only every 2 s, so at a 1 s interval every other reading
    // repeats the one before.
    FAgent->SetCounterCacheSeconds(2);
    const QString hint = QStringLiteral("Empfohlen: Intervall ");
    // Opens a fresh window, measures at the shortest interval and returns how long the hint took
    // to appear, or -1 if it never appeared within the given time.
    const auto measure = [&](int AMilliseconds) {
        OpenWindow();
        EnterAgent();
        Find<QComboBox>("FCbInterval")->setCurrentIndex(0);
        Find<QPushButton>("FBtnStart")->click();
        QElapsedTimer timer;
        timer.start();
        const bool hinted = WaitFor([&] { return Status().contains(hint); }, AMilliseconds);
        const qint64 took = timer.elapsed();
        if (hinted) {
            // The period once it has settled, and an interval that is a whole number of it.
            EXPECT_TRUE(Status().contains(QStringLiteral("alle 2 s")) && Status().contains(hint + QStringLiteral("2 s")))
                << Std(Status());
        }
        Find<QPushButton>("FBtnStop")->click();
        // The hint goes only to the status line; no dialog may have appeared.
        EXPECT_TRUE(FDialogs->Messages.empty()) << Std(FDialogs->Messages.front());
        CloseWindow();
        return hinted ? took : -1;
    };
    // The first run may wait up to 40 s for the agent's period to settle.
    const qint64 first = measure(40000);
    ASSERT_GE(first, 0) << "no hint";
    // The second run gets 5 s more than the first one needed; a hint now would mean it was not
    // remembered for this device across the restart.
    EXPECT_EQ(measure(static_cast<int>(first) + 5000), -1) << "the hint again after a restart";
}

TEST_F(WindowActions, CsvExportWritesTheRecordedHistory)
{
    // An alias with double quotes and a semicolon forces the CSV writer to quote the field.
    SetAgentAlias(1, "Büro \"Nord\"; Etage 2");
    OpenWindow();
    EnterAgent();
    MeasureSomeSamples();
    const std::string file = FHome.File("export.csv");
    FDialogs->SaveFileName = QString::fromStdString(file);
    {
        // The decimal comma applies only while Export is clicked; the scope restores the old
        // separator right after.
        const TNumberFormatScope german(",");
        Find<QPushButton>("FBtnExport")->click();
    }
    // The fake dialog records the file name and folder the window proposed.
    EXPECT_TRUE(FDialogs->ProposedFileName.startsWith(QStringLiteral("snmp_traffic_")));
    EXPECT_TRUE(FDialogs->ProposedFileName.endsWith(QStringLiteral(".csv")));
    EXPECT_TRUE(FDialogs->ProposedFolder.isEmpty()) << "no export yet";
    EXPECT_EQ(Status(), QStringLiteral("Exportiert: ") + QString::fromStdString(file));
    // The next export starts in the same folder, also after a restart.
    const QString folder = QFileInfo(QString::fromStdString(file)).absolutePath();
    // A second export into the same file, after which the window has to propose the first export's
    // folder and have saved it under [Export] Folder.
    Find<QPushButton>("FBtnExport")->click();
    EXPECT_EQ(FDialogs->ProposedFolder, folder);
    EXPECT_EQ(App::TIniFile::LoadFromFile(IniPath()).ReadString("Export", "Folder", ""), Std(folder));

    const std::string text = TestSupport::ReadTextFile(file);
    // The file starts with the UTF-8 byte order mark EF BB BF, which the line split below skips.
    ASSERT_EQ(text.substr(0, 3), "\xEF\xBB\xBF");
    const auto lines = Lines(text.substr(3));
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], kHeader);
    bool sawAlias = false;
    bool sawSpeedZero = false;
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.find(";1;\"lo\";") != std::string::npos) {
            // The field is quoted and its inner quotes are doubled: Büro "Nord"; Etage 2 is
            // written as "Büro ""Nord""; Etage 2".
            EXPECT_NE(line.find(";\"Büro \"\"Nord\"\"; Etage 2\";"), std::string::npos) << line;
            // lo has a speed, so both percentages are there, with a decimal comma.
            EXPECT_NE(line.rfind(','), std::string::npos) << line;
            sawAlias = true;
        }
        if (line.find(";\"eth0\";") != std::string::npos) {
            // For a speed of 0 no percentage can be worked out, so both last fields are empty and
            // the line ends in ";;".
            EXPECT_EQ(line.substr(line.size() - 2), ";;") << "speed 0 leaves both percentages empty: " << line;
            sawSpeedZero = true;
        }
    }
    EXPECT_TRUE(sawAlias);
    EXPECT_TRUE(sawSpeedZero);
}

TEST_F(WindowActions, CsvWithCommaSeparatorUsesADecimalPoint)
{
    // Setting the separator to "Komma" changes both the header and the numbers.
    WriteIni("[Optionen]\nCsvTrennzeichen=Komma\n");
    OpenWindow();
    EnterAgent();
    MeasureSomeSamples();
    const std::string file = FHome.File("comma.csv");
    FDialogs->SaveFileName = QString::fromStdString(file);
    {
        const TNumberFormatScope german(",");
        Find<QPushButton>("FBtnExport")->click();
    }
    const auto lines = Lines(TestSupport::ReadTextFile(file).substr(3));
    ASSERT_GE(lines.size(), 2u);
    // The header has the same ten columns as kHeader, now separated by commas.
    EXPECT_EQ(lines[0], "Zeit,IfIndex,Name,Beschreibung,IP-Adressen,Speed (bit/s),In (bit/s),Out (bit/s),In %,Out %");
    for (size_t i = 1; i < lines.size(); ++i) {
        if (lines[i].find(",1,\"lo\",") == std::string::npos)
            continue;
        // The last field is Out %; even with the decimal comma set, it uses a point, so it does
        // not split into two fields.
        const std::string pct = lines[i].substr(lines[i].rfind(',') + 1);
        EXPECT_NE(pct.find('.'), std::string::npos) << lines[i];
    }
}

// "Diagramm speichern" writes the chart as shown: a PNG of its size, or an SVG when the name
// ends in .svg; a folder that is not there is named in the message, and nothing is written.
TEST_F(WindowActions, TheChartIsSavedAsPngOrSvg)
{
    OpenWindow();
    EnterAgent();
    MeasureSomeSamples();
    QWidget* chart = Find<QWidget>("FChart");
    // The chart's save action is looked up by object name, not by its menu text.
    QAction* save = FWindow->findChild<QAction*>(QStringLiteral("ActSaveChart"));
    ASSERT_NE(save, nullptr);

    FDialogs->SaveFileName = QString::fromStdString(FHome.File("bild.png"));
    save->trigger();
    const QImage png(*FDialogs->SaveFileName);
    ASSERT_FALSE(png.isNull());
    // The PNG is in device pixels: a 600 × 300 chart at a ratio of 2 gives a 1200 × 600 image.
    EXPECT_EQ(png.size(), chart->size() * chart->devicePixelRatio());
    // Background, grid, axis texts and the two traces: not a blank picture.
    std::set<QRgb> colours;
    // Every other pixel in both directions is sampled, which is enough to find the background,
    // grid, text and trace colours.
    for (int y = 0; y < png.height(); y += 2)
        for (int x = 0; x < png.width(); x += 2)
            colours.insert(png.pixel(x, y));
    EXPECT_GT(colours.size(), 4u);
    EXPECT_EQ(Status(), QStringLiteral("Diagramm gespeichert: ") + *FDialogs->SaveFileName);

    // The extension is matched without regard to case, so ".SVG" also writes SVG.
    FDialogs->SaveFileName = QString::fromStdString(FHome.File("bild.SVG"));
    save->trigger();
    const std::string svg = TestSupport::ReadTextFile(FHome.File("bild.SVG"));
    EXPECT_NE(svg.find("<svg"), std::string::npos);
    // The SVG's viewBox is in the chart's logical size, unlike the PNG.
    EXPECT_NE(svg.find("viewBox=\"0 0 " + std::to_string(chart->width()) + " " + std::to_string(chart->height())),
              std::string::npos);

    // The folder does not exist: the error message names the full path, and no file is created.
    FDialogs->SaveFileName = QString::fromStdString(FHome.File("kein-ordner/bild.png"));
    save->trigger();
    ASSERT_FALSE(FDialogs->Messages.empty());
    EXPECT_TRUE(FDialogs->Messages.back().contains(QStringLiteral("kein-ordner/bild.png"))) << Std(FDialogs->Messages.back());
    EXPECT_FALSE(QFileInfo::exists(*FDialogs->SaveFileName));
}

TEST_F(WindowActions, FailedExportShowsWhyAndLeavesTheOldFile)
{
    OpenWindow();
    EnterAgent();
    MeasureSomeSamples();
    const std::string file = FHome.File("kept.csv");
    // A 4000-byte file of 'x', much larger than the write limit set below.
    const std::string old(4000, 'x');
    TestSupport::WriteTextFile(file, old);
    FDialogs->SaveFileName = QString::fromStdString(file);
    const QString before = Status();
    {
        // A file-size limit stops the write halfway, as a full disk would.
        rlimit saved{};
        ::getrlimit(RLIMIT_FSIZE, &saved);
        // With SIGXFSZ ignored, writing past the limit makes the write fail with an error instead
        // of ending the process.
        const auto handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved;
        // Only the soft limit is lowered, to 120 bytes, so the export is cut short after about its
        // header.
        limit.rlim_cur = 120;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        Find<QPushButton>("FBtnExport")->click();
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, handler);
    }
    // After the failed write the status still shows what it showed before the export.
    EXPECT_EQ(Status(), before) << "no \"Exportiert\" after a failure";
    ASSERT_FALSE(FDialogs->Messages.empty());
    EXPECT_TRUE(FDialogs->Messages.back().contains(QString::fromStdString(file))) << Std(FDialogs->Messages.back());
    // The old file keeps all 4000 bytes of its content.
    EXPECT_EQ(TestSupport::ReadTextFile(file), old);
    EXPECT_EQ(FDialogs->MessageKinds.back(), TMessageKind::Critical);

    // A missing folder is reported with its path too.
    FDialogs->SaveFileName = QString::fromStdString(FHome.File("kein-ordner/x.csv"));
    Find<QPushButton>("FBtnExport")->click();
    EXPECT_TRUE(FDialogs->Messages.back().contains(QStringLiteral("kein-ordner/x.csv"))) << Std(FDialogs->Messages.back());
}

TEST_F(WindowActions, DescriptionIsWrittenWithTheWriteCommunityAndReadBack)
{
    // A known starting alias, so the later checks can tell that it changed.
    SetAgentAlias(1, "alt");
    OpenWindow();
    EnterAgent();
    LoadAndWait();
    AnswerDescription(QStringLiteral("  Büroetage Süd  "), QStringLiteral("private"));
    QString statusWhileWriting;
    bool renameEnabledWhileWriting = true;
    // The fake dialog calls this hook during the write; it records the status line and whether
    // Rename could be clicked at that moment.
    FDialogs->WhileWriting = [&] {
        statusWhileWriting = Status();
        renameEnabledWhileWriting = Find<QPushButton>("FBtnRename")->isEnabled();
    };
    Find<QPushButton>("FBtnRename")->click();
    EXPECT_TRUE(FDialogs->AskedCommunity);
    // The first time no write community is offered, so the user has to type one in.
    EXPECT_TRUE(FDialogs->OfferedCommunity.isEmpty());
    // The title names the interface, its index and the host, with two spaces around each part.
    EXPECT_EQ(FDialogs->DescriptionTitle, QStringLiteral("lo  (Index 1)  auf  127.0.0.1"));
    EXPECT_EQ(statusWhileWriting, QStringLiteral("Schreibe Beschreibung für lo ..."));
    EXPECT_FALSE(renameEnabledWhileWriting);
    WaitForRenameEnd();
    EXPECT_EQ(Status(), QStringLiteral("Beschreibung von Interface 1 geändert in \"Büroetage Süd\". Hinweis: Konfiguration "
                                       "ggf. auf dem Gerät speichern (z.B. \"write memory\")."));
    // Reading the alias straight from the agent proves the write landed there and was not only
    // shown in the grid.
    EXPECT_EQ(AgentAlias(1), "Büroetage Süd");
    EXPECT_EQ(Cell(0, colDescr), QStringLiteral("Büroetage Süd"));

    // The write community is offered again; an unchanged description writes nothing.
    const QString status = Status();
    // The same text again, which must not lead to a write.
    AnswerDescription(QStringLiteral("Büroetage Süd"), QStringLiteral("private"));
    FDialogs->WhileWriting = nullptr;
    Find<QPushButton>("FBtnRename")->click();
    // The write community that worked before is now offered in the dialog.
    EXPECT_EQ(FDialogs->OfferedCommunity, QStringLiteral("private"));
    // One pass through the dialog, answered true, and no write, since nothing changed; status and
    // Rename stay as they were.
    EXPECT_EQ(FDialogs->Writes, std::vector<bool>{true}) << "the dialog closes at once";
    EXPECT_EQ(Status(), status);
    EXPECT_TRUE(Find<QPushButton>("FBtnRename")->isEnabled());
}

TEST_F(WindowActions, DoubleClickAsksForTheInterfaceOfTheSortedRow)
{
    OpenWindow();
    EnterAgent();
    LoadAndWait();
    ASSERT_GE(Model()->rowCount(), 2);
    auto* grid = Find<QTableView>("FGrid");
    // Idx is already sorted ascending, so this click turns it descending and puts the largest
    // index on top.
    emit grid->horizontalHeader()->sectionClicked(colIdx);
    ASSERT_NE(Cell(0, colIdx), QStringLiteral("1")) << "the largest index first";
    // The double-click on the sorted top row has to ask about that row's interface, not about the
    // first interface.
    emit grid->doubleClicked(Model()->index(0, colDescr));
    EXPECT_EQ(FDialogs->DescriptionTitle,
              QStringLiteral("%1  (Index %2)  auf  127.0.0.1").arg(Cell(0, colName), Cell(0, colIdx)));
}

TEST_F(WindowActions, RefusedAndUnansweredWritesExplainThemselves)
{
    // A short timeout with no retries makes the unanswered write below fail quickly.
    WriteIni("[Optionen]\nTimeoutMs=200\nWiederholungen=0\n");
    SetAgentAlias(1, "bleibt");
    OpenWindow();
    EnterAgent();
    LoadAndWait();
    struct Case { const char* Community; const char* Reason; };
    // "public" can read but not write, so the agent refuses; with "falsch" it does not answer at
    // all and the write times out.
    const Case cases[] = {
        {"public", "Kein Schreibzugriff (noAccess): Die Community bzw. der SNMPv3-Benutzer hat keine Schreibrechte, "
                   "oder das Gerät erlaubt das Ändern von ifAlias nicht."},
        {"falsch", "Keine Antwort vom Gerät. Viele Geräte verwerfen Anfragen mit falscher Write-Community kommentarlos "
                   "- bitte Community bzw. SNMPv3-Zugangsdaten und SNMP-Zugriffsregeln (ACL) prüfen."},
    };
    bool retry = false;
    for (const Case& c : cases) {
        FDialogs->Messages.clear();
        AnswerDescription(QStringLiteral("neu"), QString::fromUtf8(c.Community));
        Find<QPushButton>("FBtnRename")->click();
        // After a failed write the dialog offers what the user typed, not the old description.
        EXPECT_EQ(FDialogs->OfferedDescription, retry ? QStringLiteral("neu") : QStringLiteral("bleibt"));
        retry = true;
        WaitForRenameEnd();
        EXPECT_EQ(Std(Status()), std::string("Ändern fehlgeschlagen: ") + c.Reason);
        // Exactly one write was attempted, and it failed.
        EXPECT_EQ(FDialogs->Writes, std::vector<bool>{false});
        ASSERT_EQ(FDialogs->Messages.size(), 1u);
        EXPECT_EQ(Std(FDialogs->Messages[0]), std::string("Die Beschreibung konnte nicht geändert werden:\r\n\r\n") + c.Reason);
        EXPECT_EQ(FDialogs->MessageKinds.back(), TMessageKind::Critical);
        // The agent still holds the old alias.
        EXPECT_EQ(AgentAlias(1), "bleibt");
    }

    // Changed connection data must be loaded first.
    FDialogs->Messages.clear();
    // Once the community has changed, it is no longer the one the interfaces were loaded with, so
    // renaming is refused with a warning before any dialog.
    Find<QLineEdit>("FEdtCommunity")->setText(QStringLiteral("private"));
    Find<QPushButton>("FBtnRename")->click();
    ASSERT_EQ(FDialogs->Messages.size(), 1u);
    EXPECT_EQ(FDialogs->Messages[0],
              QStringLiteral("Die Verbindungsdaten wurden geändert. Bitte zuerst \"Interfaces laden\"."));
    EXPECT_EQ(FDialogs->MessageKinds.back(), TMessageKind::Warning);
}

TEST_F(WindowActions, AfterAFailedWriteTheDialogStaysOpenWithWhatWasTyped)
{
    SetAgentAlias(1, "bleibt");
    OpenWindow();
    EnterAgent();
    LoadAndWait();
    std::vector<std::pair<QString, QString>> held;
    // Called once per dialog pass: the first pass fills in a new text with the read-only
    // community, the second keeps the text and switches to "private", and a third pass would
    // cancel.
    FDialogs->DescriptionAnswer = [&](QString& AText, QString& ACommunity) {
        held.emplace_back(AText, ACommunity);
        if (held.size() == 1) {
            AText = QStringLiteral("Uplink Nord");
            ACommunity = QStringLiteral("public");   // reads, but may not write
        } else {
            ACommunity = QStringLiteral("private");
        }
        return held.size() <= 2;
    };
    Find<QPushButton>("FBtnRename")->click();
    // The first write failed and the second succeeded, all within one click on Rename.
    EXPECT_EQ(FDialogs->Writes, (std::vector<bool>{false, true}));
    ASSERT_EQ(held.size(), 2u);
    EXPECT_EQ(held[1].first, QStringLiteral("Uplink Nord"));
    // The second pass showed what had been typed in the first, text and community, and not the old
    // alias.
    EXPECT_EQ(held[1].second, QStringLiteral("public"));
    // The failure of the first write was reported exactly once.
    ASSERT_EQ(FDialogs->Messages.size(), 1u);
    EXPECT_TRUE(FDialogs->Messages[0].startsWith(QStringLiteral("Die Beschreibung konnte nicht geändert werden:")));
    WaitForRenameEnd();
    EXPECT_TRUE(Status().startsWith(QStringLiteral("Beschreibung von Interface 1 geändert in \"Uplink Nord\".")))
        << Std(Status());
    EXPECT_EQ(AgentAlias(1), "Uplink Nord");
    EXPECT_EQ(Cell(0, colDescr), QStringLiteral("Uplink Nord"));
}

TEST_F(WindowActions, SnmpV3WritesWithTheWindowsCredentials)
{
    OpenWindow();
    EnterV3Agent();
    LoadAndWait();
    // No community is given: with SNMPv3 the write uses the user and passwords entered in the
    // window.
    AnswerDescription(QStringLiteral("Uplink Kern"), {});
    Find<QPushButton>("FBtnRename")->click();
    // The dialog did not ask for a community.
    EXPECT_FALSE(FDialogs->AskedCommunity);
    WaitForRenameEnd();
    EXPECT_TRUE(Status().startsWith(QStringLiteral("Beschreibung von Interface 1 geändert in \"Uplink Kern\"."))) << Std(Status());
    EXPECT_EQ(AgentAlias(1), "Uplink Kern");
}

TEST_F(WindowActions, MenuOpensSettingsSkinsAboutAndTheIniFile)
{
    OpenWindow();
    // The fake settings dialog changes two options and returns true, as if confirmed.
    FDialogs->EditAnswer = [](App::TAppOptions& AOptions) {
        AOptions.AlarmPct = 90;
        AOptions.Skin = App::TAppSkin::skDarkBlue;
        return true;
    };
    MenuAction(*FWindow, QStringLiteral("&Einstellungen..."))->trigger();
    EXPECT_EQ(Status(), QStringLiteral("Einstellungen gespeichert."));
    EXPECT_EQ(App::CurrentSkin(), App::TAppSkin::skDarkBlue);
    EXPECT_TRUE(MenuAction(*FWindow, QStringLiteral("Dunkel – &blaue Akzente"))->isChecked());
    App::TIniFile ini = App::TIniFile::LoadFromFile(IniPath());
    // Both options are stored at once: the alarm threshold as RotAbProzent and the skin by its
    // name.
    EXPECT_EQ(ini.ReadInteger("Optionen", "RotAbProzent", 0), 90);
    EXPECT_EQ(ini.ReadString("Darstellung", "Skin", ""), "Dunkel-Blau");

    // The dialog changes the threshold but returns false, as if cancelled.
    FDialogs->EditAnswer = [](App::TAppOptions& AOptions) {
        AOptions.AlarmPct = 60;
        return false;
    };
    MenuAction(*FWindow, QStringLiteral("&Einstellungen..."))->trigger();
    ini = App::TIniFile::LoadFromFile(IniPath());
    EXPECT_EQ(ini.ReadInteger("Optionen", "RotAbProzent", 0), 90) << "a cancelled dialog changes nothing";

    // Picking a skin from the menu applies and stores it right away, and the checkmark moves from
    // the old skin to the new one.
    MenuAction(*FWindow, QStringLiteral("Dunkel – &orange Akzente"))->trigger();
    EXPECT_EQ(App::CurrentSkin(), App::TAppSkin::skDarkOrange);
    EXPECT_FALSE(MenuAction(*FWindow, QStringLiteral("Dunkel – &blaue Akzente"))->isChecked());
    ini = App::TIniFile::LoadFromFile(IniPath());
    EXPECT_EQ(ini.ReadString("Darstellung", "Skin", ""), "Dunkel-Orange");

    MenuAction(*FWindow, QStringLiteral("&Info..."))->trigger();
    // The about dialog shows the same text as InfoText.
    EXPECT_EQ(Std(FDialogs->AboutInfo), FWindow->InfoText());

    // The file is removed first, so the check below shows that opening it writes it again.
    std::filesystem::remove(IniPath());
    MenuAction(*FWindow, QStringLiteral("Einstellungsdatei (&INI) öffnen..."))->trigger();
    ASSERT_EQ(FDialogs->OpenedFiles.size(), 1u);
    EXPECT_EQ(Std(FDialogs->OpenedFiles[0]), IniPath());
    EXPECT_TRUE(std::filesystem::exists(IniPath())) << "saved before it is opened";
    EXPECT_TRUE(FDialogs->Messages.empty());
    // Without a program for it, the user learns where the file is.
    FDialogs->OpenFileSucceeds = false;
    MenuAction(*FWindow, QStringLiteral("Einstellungsdatei (&INI) öffnen..."))->trigger();
    ASSERT_EQ(FDialogs->Messages.size(), 1u);
    EXPECT_TRUE(FDialogs->Messages[0].startsWith(QStringLiteral("Die Einstellungsdatei konnte nicht geöffnet werden")))
        << Std(FDialogs->Messages[0]);
    EXPECT_TRUE(FDialogs->Messages[0].contains(QString::fromStdString(IniPath()))) << Std(FDialogs->Messages[0]);
    EXPECT_EQ(FDialogs->MessageKinds.back(), TMessageKind::Warning);
    // The skin is a global setting, so the light skin is put back for the tests that follow.
    App::ApplySkin(App::TAppSkin::skLight);
}
