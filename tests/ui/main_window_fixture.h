#pragma once

// A main window under test: fake dialogs, private settings folders, a real snmpd on loopback.
#include "app/ini_file.h"
#include "ui/dialogs.h"
#include "ui/main_form.h"
#include "ui/port_table_model.h"
#include "tests/support/process.h"
#include "tests/support/scoped_env.h"
#include "tests/support/snmpd_agent.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace UiTest {

using namespace Ui;
using TestSupport::TSnmpdAgent;

// Pumps the event loop until the condition holds or the time is up.
inline bool WaitFor(const std::function<bool()>& ACondition, int AMilliseconds = 15000)
{
    QElapsedTimer timer;
    timer.start();
    while (!ACondition()) {
        if (timer.elapsed() > AMilliseconds)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Answers the window's dialogs and remembers what it showed.
class TFakeDialogs : public IDialogs {
public:
    void ShowMessage(QWidget*, const QString& AText, TMessageKind AKind) override
    {
        Messages.push_back(AText);
        MessageKinds.push_back(AKind);
    }
    TDiscardAnswer AskDiscard(QWidget*, const QString& AText) override
    {
        DiscardQuestions.push_back(AText);
        return DiscardAnswer;
    }
    std::optional<QString> AskSaveFileName(QWidget*, const QString&, const QString&, const QString& AFolder,
                                           const QString& AProposed) override
    {
        ProposedFolder = AFolder;
        ProposedFileName = AProposed;
        return SaveFileName;
    }
    bool EditOptions(QWidget*, App::TAppOptions& AOptions, const QString&) override
    {
        return EditAnswer ? EditAnswer(AOptions) : false;
    }
    // As the dialog does: every confirmation writes while the dialog stays open, with the text
    // still in it after a failure; it closes after a successful write or when the answer cancels.
    bool AskDescription(QWidget*, const QString& ATitle, QString& ADescription, QString& ACommunity,
                        bool AAskCommunity, const TAliasWriter& AWrite) override
    {
        DescriptionTitle = ATitle;
        OfferedDescription = ADescription;
        AskedCommunity = AAskCommunity;
        OfferedCommunity = ACommunity;
        Writes.clear();
        while (DescriptionAnswer && DescriptionAnswer(ADescription, ACommunity)) {
            const auto written = std::make_shared<std::optional<bool>>();
            AWrite(ADescription, ACommunity, [written](bool ASucceeded) { *written = ASucceeded; });
            if (WhileWriting)
                WhileWriting();
            if (!WaitFor([&] { return written->has_value(); })) {
                ADD_FAILURE() << "the write never ended";
                return false;
            }
            Writes.push_back(**written);
            if (**written)
                return true;
        }
        return false;
    }
    void ShowAbout(QWidget*, const QString&, const QString& ASysInfo) override { AboutInfo = ASysInfo; }
    std::optional<std::pair<double, double>> AskChartRange(QWidget*, double AFrom, double ATo) override
    {
        AskedRange = {AFrom, ATo};
        return RangeAnswer;
    }
    bool OpenFile(const QString& AFileName) override
    {
        OpenedFiles.push_back(AFileName);
        return OpenFileSucceeds;
    }

    std::vector<QString> Messages;
    std::vector<TMessageKind> MessageKinds;
    std::vector<QString> DiscardQuestions;
    TDiscardAnswer DiscardAnswer = TDiscardAnswer::Keep;
    std::optional<QString> SaveFileName;
    QString ProposedFolder;
    QString ProposedFileName;
    std::function<bool(App::TAppOptions&)> EditAnswer;
    // Called for every confirmation with what the dialog holds; false cancels.
    std::function<bool(QString&, QString&)> DescriptionAnswer;
    // Runs while a confirmed description is being written.
    std::function<void()> WhileWriting;
    std::vector<bool> Writes;   // the outcome of every write of the last dialog
    QString DescriptionTitle;
    QString OfferedDescription;
    QString OfferedCommunity;
    bool AskedCommunity = false;
    QString AboutInfo;
    std::vector<QString> OpenedFiles;
    bool OpenFileSucceeds = true;
    std::pair<double, double> AskedRange;
    std::optional<std::pair<double, double>> RangeAnswer;
};

inline void Pump(int AMilliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < AMilliseconds)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

class MainWindowTest : public ::testing::Test {
protected:
    // Besides the communities "public" and "private", an SNMPv3 user with write access.
    static void SetUpTestSuite()
    {
        FAgent = new TSnmpdAgent("createUser winuser SHA-256 Win-Auth-12 AES Win-Priv-34\nrwuser winuser priv\n");
    }
    static void TearDownTestSuite()
    {
        delete FAgent;
        FAgent = nullptr;
    }

    void SetUp() override
    {
        FConfig = std::make_unique<TScopedEnv>("XDG_CONFIG_HOME", FHome.File("config"));
        FData = std::make_unique<TScopedEnv>("XDG_DATA_HOME", FHome.File("data"));
    }

    void TearDown() override { CloseWindow(); }

    std::string IniPath() const { return FHome.File("config") + "/Tarnwell.ini"; }

    // A settings file as a user might have left it, before the window starts.
    void WriteIni(const std::string& AText)
    {
        std::filesystem::create_directories(FHome.File("config"));
        TestSupport::WriteTextFile(IniPath(), AText);
    }

    TfrmMain& OpenWindow(bool AAutoStart = false)
    {
        FDialogs = std::make_shared<TFakeDialogs>();
        FWindow = std::make_unique<TfrmMain>(FDialogs, AAutoStart);
        FWindow->show();
        return *FWindow;
    }

    void CloseWindow() { FWindow.reset(); }

    template <typename TWidget>
    TWidget* Find(const char* AName) const
    {
        auto* widget = FWindow->findChild<TWidget*>(QString::fromLatin1(AName));
        EXPECT_NE(widget, nullptr) << AName;
        return widget;
    }

    QString Status() const { return Find<QLabel>("FLblStatus")->text(); }
    // What the grid shows: the filtered and sorted rows.
    QAbstractItemModel* Model() const { return Find<QTableView>("FGrid")->model(); }
    QString Cell(int ARow, int AColumn) const { return Model()->index(ARow, AColumn).data().toString(); }

    void EnterAgent(const QString& ACommunity = QStringLiteral("public"))
    {
        Find<QLineEdit>("FEdtHost")->setText(QString::fromLatin1(TSnmpdAgent::Host));
        Find<QLineEdit>("FEdtPort")->setText(QString::number(FAgent->Port()));
        Find<QLineEdit>("FEdtCommunity")->setText(ACommunity);
    }

    // The agent's SNMPv3 user with write access (SHA-256, AES-128).
    void EnterV3Agent()
    {
        Find<QLineEdit>("FEdtHost")->setText(QString::fromLatin1(TSnmpdAgent::Host));
        Find<QLineEdit>("FEdtPort")->setText(QString::number(FAgent->Port()));
        Find<QComboBox>("FCbVersion")->setCurrentIndex(2);
        Find<QLineEdit>("FEdtUser")->setText(QStringLiteral("winuser"));
        Find<QComboBox>("FCbAuth")->setCurrentIndex(4);
        Find<QLineEdit>("FEdtAuthPwd")->setText(QStringLiteral("Win-Auth-12"));
        Find<QComboBox>("FCbPriv")->setCurrentIndex(2);
        Find<QLineEdit>("FEdtPrivPwd")->setText(QStringLiteral("Win-Priv-34"));
    }

    void LoadAndWait()
    {
        Find<QPushButton>("FBtnLoad")->click();
        ASSERT_TRUE(WaitFor([&] { return Status().endsWith(QStringLiteral("Interfaces gefunden.")); })) << Std(Status());
    }

    // Loads, then measures at 1 s until the loopback interface has a few more history samples,
    // then stops.
    void MeasureSomeSamples()
    {
        // Counters read at every request, so that every cycle makes a sample.
        FAgent->SetCounterCacheSeconds(0);
        Find<QComboBox>("FCbInterval")->setCurrentIndex(0);
        LoadAndWait();
        MeasureMore();
    }

    // Starts the measurement again for four cycles, then stops.
    void MeasureMore()
    {
        Find<QPushButton>("FBtnStart")->click();
        int cycles = 0;
        QString last;
        ASSERT_TRUE(WaitFor([&] {
            if (Status().startsWith(QStringLiteral("Letzte Abfrage: ")) && Status() != last) {
                last = Status();
                ++cycles;
            }
            return cycles >= 4;
        }));
        Find<QPushButton>("FBtnStop")->click();
    }

    static std::string Std(const QString& AText) { return AText.toStdString(); }

    static inline TSnmpdAgent* FAgent = nullptr;
    TestSupport::TTempDir FHome;
    std::unique_ptr<TScopedEnv> FConfig;
    std::unique_ptr<TScopedEnv> FData;
    std::shared_ptr<TFakeDialogs> FDialogs;
    std::unique_ptr<TfrmMain> FWindow;
};


} // namespace UiTest
