// The application as main() sets it up: dialog titles as written, the window icon, and Qt's
// own texts in German.
#include "ui/application_setup.h"
#include "ui/rename_dialog.h"
#include "ui/settings_dialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QIcon>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace Ui;

TEST(ApplicationSetup, DialogTitlesStayAsWritten)
{
    SetUpApplication();
    // A display name would be appended to every title by the window manager. Once set, it no
    // longer follows the application name; unset, it does.
    const QString name = QApplication::applicationName();
    QApplication::setApplicationName(QStringLiteral("Probe"));
    EXPECT_EQ(QApplication::applicationDisplayName(), QStringLiteral("Probe"));
    QApplication::setApplicationName(name);
    EXPECT_EQ(name, QStringLiteral("Tarnwell"));

    TSettingsForm settings;
    settings.Build(QStringLiteral("/tmp/Tarnwell.ini"));
    EXPECT_EQ(settings.windowTitle(), QStringLiteral("Einstellungen"));
    TRenameForm rename;
    rename.Build(QStringLiteral("eth0  (Index 2)  auf  sw1"), true, {});
    EXPECT_EQ(rename.windowTitle(), QStringLiteral("Interface-Beschreibung ändern"));
}

TEST(ApplicationSetup, TheWindowIconIsTheProgramsSvg)
{
    SetUpApplication();
    const QIcon icon = QApplication::windowIcon();
    ASSERT_FALSE(icon.isNull());
    EXPECT_FALSE(icon.pixmap(64, 64).isNull()) << "the SVG can be drawn";
}

TEST(ApplicationSetup, QtsOwnTextsAreGerman)
{
    SetUpApplication();
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QStringLiteral("Abbrechen"));
    QDialogButtonBox buttons(QDialogButtonBox::Save);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Save)->text(), QStringLiteral("Speichern"));
}
