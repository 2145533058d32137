// The save dialog of the CSV export: German, starting in the last folder, and "Alle Dateien
// (*.*)" really showing all files.
#include "ui/application_setup.h"
#include "ui/save_file_dialog.h"

#include "tests/support/process.h"

#include <QComboBox>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <set>

using namespace Ui;

namespace {

// Two filters joined by Qt's ";;" separator, so the type combo gets exactly the two entries
// checked below; the suffix-less file "daten" shows whether the second one lists every file.
const QString kFilter = QStringLiteral("CSV-Dateien (*.csv);;Alle Dateien (*.*)");

// The names the dialog lists in its folder, once its model has read them.
std::set<QString> Listed(const QFileDialog& ADialog)
{
    // The names come from the dialog's own QFileSystemModel child, not its view. The model fills
    // in the background, so callers poll this with qWaitFor instead of reading it once.
    const auto* model = ADialog.findChild<QFileSystemModel*>();
    std::set<QString> names;
    const QModelIndex folder = model->index(ADialog.directory().absolutePath());
    for (int row = 0; row < model->rowCount(folder); ++row)
        names.insert(model->index(row, 0, folder).data().toString());
    return names;
}

} // namespace

TEST(SaveFileDialog, StartsInTheFolderInGermanAndAllFilesMeansAll)
{
    SetUpApplication();
    TestSupport::TTempDir dir;
    // One file matching the CSV filter, one with no suffix at all and one with another suffix.
    for (const char* name : {"alt.csv", "daten", "notiz.txt"})
        TestSupport::WriteTextFile(dir.File(name), "x");
    const QString folder = QString::fromStdString(dir.File(""));
    // Arguments in order: no parent, the filter string, the default suffix, the start folder and
    // the proposed file name.
    TSaveFileDialog dialog(nullptr, kFilter, QStringLiteral("csv"), folder, QStringLiteral("snmp_traffic_1.csv"));

    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Speichern unter"));
    std::set<QString> buttons;
    for (const QPushButton* button : dialog.findChildren<QPushButton*>())
        buttons.insert(button->text());
    EXPECT_TRUE(buttons.contains(QStringLiteral("Abbrechen")));
    // Compared as canonical paths, so a trailing separator from File("") or a symlinked temp
    // folder does not count as a different folder.
    EXPECT_EQ(QDir(dialog.directory()).canonicalPath(), QDir(folder).canonicalPath());

    const auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    ASSERT_NE(types, nullptr);
    ASSERT_EQ(types->count(), 2);
    EXPECT_EQ(types->itemText(0), QStringLiteral("CSV-Dateien (*.csv)"));
    EXPECT_EQ(types->itemText(1), QStringLiteral("Alle Dateien (*.*)"));

    dialog.show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return Listed(dialog).contains(QStringLiteral("alt.csv")); }));
    // Checked only after "alt.csv" has appeared, so an empty, unread folder cannot pass it.
    EXPECT_FALSE(Listed(dialog).contains(QStringLiteral("daten")));
    // Choosing "Alle Dateien (*.*)" must bring up "daten" too, although its name has no dot.
    dialog.selectNameFilter(dialog.nameFilters().at(1));
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return Listed(dialog) == std::set<QString>{QStringLiteral("alt.csv"), QStringLiteral("daten"),
                                                   QStringLiteral("notiz.txt")};
    }));
    EXPECT_EQ(dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text(),
              QStringLiteral("snmp_traffic_1.csv"))
        << "the proposed name keeps its suffix";
}

TEST(SaveFileDialog, AMissingFolderIsNoStart)
{
    TestSupport::TTempDir dir;
    const QString missing = QString::fromStdString(dir.File("weg"));
    TSaveFileDialog dialog(nullptr, kFilter, QStringLiteral("csv"), missing, QStringLiteral("x.csv"));
    // The folder "weg" is never created. The test only requires that the dialog does not open in
    // it, not where it opens instead.
    EXPECT_NE(dialog.directory().absolutePath(), missing);
}
