// Every measurement of the window is recorded: the device opened again shows its past at once,
// before a new cycle; with recording switched off nothing is written.
#include "tests/ui/main_window_fixture.h"

#include "ui/traffic_chart.h"

#include <algorithm>
#include <sstream>

using namespace UiTest;

namespace {

class Recording : public MainWindowTest {
protected:
    // The exported history: per line its time and interface, without the header.
    std::vector<std::string> ExportedRows(const std::string& AFile)
    {
        FDialogs->SaveFileName = QString::fromStdString(AFile);
        Find<QPushButton>("FBtnExport")->click();
        std::istringstream text(std::filesystem::exists(AFile) ? TestSupport::ReadTextFile(AFile) : "");
        std::vector<std::string> rows;
        std::string line;
        std::getline(text, line);
        while (std::getline(text, line)) {
            const auto fields = line.find(';', line.find(';') + 1);
            rows.push_back(line.substr(0, fields));
        }
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    std::string Database() const { return FHome.File("data") + "/Tarnwell/history.sqlite"; }
};

} // namespace

TEST_F(Recording, ADeviceOpenedAgainShowsItsRecordedPast)
{
    OpenWindow();
    EnterAgent();
    MeasureSomeSamples();
    const std::vector<std::string> measured = ExportedRows(FHome.File("measured.csv"));
    ASSERT_GE(measured.size(), 4u);
    CloseWindow();

    OpenWindow();
    EnterAgent();
    LoadAndWait();
    const auto* chart = Find<TTrafficChart>("FChart");
    ASSERT_TRUE(WaitFor([&] { return !chart->TimeLabels().empty(); })) << "the chart draws the past";
    EXPECT_EQ(ExportedRows(FHome.File("again.csv")), measured) << "every sample, at its time";
}

TEST_F(Recording, SwitchedOffNothingIsWritten)
{
    WriteIni("[Optionen]\nAufzeichnen=0\n");
    OpenWindow();
    EnterAgent();
    MeasureSomeSamples();
    CloseWindow();
    EXPECT_FALSE(std::filesystem::exists(Database()));
}
