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

// Answers the window's dialogs and remembers what it showed.
class TFakeDialogs : public IDialogs {
public:
    void ShowMessage(QWidget*, const QString& AText) override { Messages.push_back(AText); }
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
    bool AskDescription(QWidget*, const QString& ATitle, QString& ADescription, QString& ACommunity,
                        bool AAskCommunity) override
    {
        DescriptionTitle = ATitle;
        OfferedDescription = ADescription;
        AskedCommunity = AAskCommunity;
        OfferedCommunity = ACommunity;
        return DescriptionAnswer ? DescriptionAnswer(ADescription, ACommunity) : false;
    }
    void ShowAbout(QWidget*, const QString&, const QString& ASysInfo) override { AboutInfo = ASysInfo; }
    void OpenFile(const QString& AFileName) override { OpenedFiles.push_back(AFileName); }

    std::vector<QString> Messages;
    std::optional<QString> SaveFileName;
    QString ProposedFolder;
    QString ProposedFileName;
    std::function<bool(App::TAppOptions&)> EditAnswer;
    std::function<bool(QString&, QString&)> DescriptionAnswer;
    QString DescriptionTitle;
    QString OfferedDescription;
    QString OfferedCommunity;
    bool AskedCommunity = false;
    QString AboutInfo;
    std::vector<QString> OpenedFiles;
};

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

    static std::string Std(const QString& AText) { return AText.toStdString(); }

    static inline TSnmpdAgent* FAgent = nullptr;
    TestSupport::TTempDir FHome;
    std::unique_ptr<TScopedEnv> FConfig;
    std::unique_ptr<TScopedEnv> FData;
    std::shared_ptr<TFakeDialogs> FDialogs;
    std::unique_ptr<TfrmMain> FWindow;
};


} // namespace UiTest
