// The window driven from the keyboard: menu shortcuts in text fields, Return and Escape,
// mnemonics, and the selected row across sorting and filtering.
#include "tests/ui/main_window_fixture.h"

#include <QComboBox>
#include <QCheckBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenuBar>
#include <QSplitter>
#include <QTest>

#include <map>

using namespace UiTest;

namespace {

// The key bindings of a line edit on an X11 desktop, where Ctrl+E is "end of line": the edit
// claims the key before any shortcut. The offscreen platform binds keys the Windows way.
class TX11LineEditKeys : public QObject {
public:
    using QObject::QObject;

protected:
    // Accepting ShortcutOverride is how a widget claims a key before the window's shortcuts see
    // it; returning false still lets the event reach the edit.
    bool eventFilter(QObject*, QEvent* AEvent) override
    {
        // Only Ctrl+E is claimed, so every other key reaches the edit as usual.
        if (AEvent->type() == QEvent::ShortcutOverride &&
            static_cast<QKeyEvent*>(AEvent)->keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_E))
            AEvent->accept();
        return false;
    }
};

class WindowKeyboard : public MainWindowTest {
protected:
    void OpenActiveWindow()
    {
        OpenWindow();
        FWindow->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(FWindow.get()));
    }

    // The visible row of an interface, or -1.
    int RowOf(const QString& AName) const
    {
        // A linear scan over the model rows; with two rows of the same name the first one is
        // returned.
        for (int row = 0; row < Model()->rowCount(); ++row)
            if (Cell(row, colName) == AName)
                return row;
        return -1;
    }
};

} // namespace

TEST_F(WindowKeyboard, MenuShortcutsWinOverTheTextFields)
{
    OpenActiveWindow();
    int settingsShown = 0;
    // The settings dialog is answered with false, as if cancelled, so the options stay the same
    // from one field to the next.
    FDialogs->EditAnswer = [&](App::TAppOptions&) {
        ++settingsShown;
        return false;
    };
    TX11LineEditKeys x11;
    for (const char* name : {"FEdtHost", "FEdtCommunity", "FEdtPort", "FEdtFilter"}) {
        auto* edit = Find<QLineEdit>(name);
        edit->setFocus();
        // The filter goes on the widget that holds the focus after setFocus, since that is where
        // ShortcutOverride is sent.
        QApplication::focusWidget()->installEventFilter(&x11);
        const int before = settingsShown;
        // Even though the edit claims Ctrl+E, the settings dialog must open exactly once more.
        QTest::keyClick(edit, Qt::Key_E, Qt::ControlModifier);
        EXPECT_EQ(settingsShown, before + 1) << name;
        // Cleared first, so a non-empty AboutInfo proves that F1 opened the dialog from this
        // field.
        FDialogs->AboutInfo.clear();
        QTest::keyClick(edit, Qt::Key_F1);
        EXPECT_FALSE(FDialogs->AboutInfo.isEmpty()) << name;
    }
    auto* host = Find<QLineEdit>("FEdtHost");
    host->clear();
    QTest::keyClicks(host, QStringLiteral("sw-east"));
    EXPECT_EQ(host->text(), QStringLiteral("sw-east")) << "other keys still type";
}

TEST_F(WindowKeyboard, ReturnInAConnectionFieldLoadsOrStarts)
{
    struct Case {
        const char* Field;
        const char* Community;   // typed before Return; a changed key must be loaded again
        bool Starts;
    };
    // Return loads when the community differs from the last load and starts the measurement when
    // it matches, whichever field has the focus: public loads, public again starts, private loads
    // again, private again starts.
    const Case cases[] = {
        {"FEdtHost", "public", false},
        {"FEdtCommunity", "public", true},
        {"FEdtPort", "private", false},
        {"FEdtHost", "private", true},
    };
    OpenActiveWindow();
    EnterAgent();
    for (const Case& c : cases) {
        Find<QLineEdit>("FEdtCommunity")->setText(QString::fromLatin1(c.Community));
        QTest::keyClick(Find<QLineEdit>(c.Field), Qt::Key_Return);
        if (c.Starts) {
            EXPECT_TRUE(Status().startsWith(QStringLiteral("Messung läuft"))) << c.Field << ": " << Std(Status());
            // Stopped so that the next case begins from a panel that is not measuring.
            Find<QPushButton>("FBtnStop")->click();
        } else {
            EXPECT_EQ(Status(), QStringLiteral("Lese Interfaces von 127.0.0.1 ...")) << c.Field;
            ASSERT_TRUE(WaitFor([&] { return Status().endsWith(QStringLiteral("Interfaces gefunden.")); }));
            EXPECT_FALSE(Find<QPushButton>("FBtnStop")->isEnabled()) << "loading alone starts nothing";
        }
    }
}

TEST_F(WindowKeyboard, EscapeClearsTheFilter)
{
    OpenActiveWindow();
    auto* filter = Find<QLineEdit>("FEdtFilter");
    EXPECT_TRUE(filter->isClearButtonEnabled());
    filter->setFocus();
    QTest::keyClicks(filter, QStringLiteral("eth"));
    ASSERT_EQ(filter->text(), QStringLiteral("eth"));
    QTest::keyClick(filter, Qt::Key_Escape);
    EXPECT_TRUE(filter->text().isEmpty());
}

TEST_F(WindowKeyboard, MnemonicsAreUniqueAndLeaveTheMenusAlone)
{
    OpenActiveWindow();
    // The Alt+U and Alt+K checks below reach FEdtUser and FEdtContext with this version chosen.
    Find<QComboBox>("FCbVersion")->setCurrentIndex(2);
    std::map<QKeySequence, QString> menus;
    // QKeySequence::mnemonic turns the ampersand letter of a text into Alt+letter; menus with the
    // same mnemonic would fall into one entry, so the size of three also proves they differ.
    for (const QAction* menu : FWindow->menuBar()->actions())
        menus[QKeySequence::mnemonic(menu->text())] = menu->text();
    ASSERT_EQ(menus.size(), 3u);

    std::map<QKeySequence, QString> controls;
    auto* panel = Find<QWidget>("FConnectionPanel");
    // findChildren searches the whole tree, hidden widgets included, so controls of every version
    // are checked.
    for (QWidget* widget : FWindow->findChildren<QWidget*>()) {
        QString text;
        if (auto* label = qobject_cast<QLabel*>(widget))
            text = label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(widget))
            text = button->text();
        // The status label is skipped because its text changes while the program runs.
        if (text.isEmpty() || widget->objectName() == QStringLiteral("FLblStatus"))
            continue;
        const QKeySequence mnemonic = QKeySequence::mnemonic(text);
        // Captions and buttons of the connection panel must have a mnemonic; check boxes there may
        // go without one.
        const bool required = panel->isAncestorOf(widget) && !qobject_cast<QCheckBox*>(widget);
        EXPECT_TRUE(!required || !mnemonic.isEmpty()) << Std(text);
        if (mnemonic.isEmpty())
            continue;
        // The streamed message, and so the insert by menus[mnemonic], is evaluated only when the
        // expectation fails.
        EXPECT_FALSE(menus.contains(mnemonic)) << Std(text) << " takes the key of " << Std(menus[mnemonic]);
        // emplace returns false when a mnemonic is already taken, which names both texts.
        EXPECT_TRUE(controls.emplace(mnemonic, text).second) << Std(text) << " and " << Std(controls[mnemonic]);
    }
    // A lower bound on the controls found, so a scan that matched almost nothing cannot pass.
    EXPECT_GE(controls.size(), 20u);

    // A caption's mnemonic moves the focus to its field (the host's is its drop-down).
    const std::pair<Qt::Key, const char*> captions[] = {
        {Qt::Key_I, "FCbHost"}, {Qt::Key_P, "FEdtPort"}, {Qt::Key_U, "FEdtUser"},
        {Qt::Key_K, "FEdtContext"}, {Qt::Key_F, "FEdtFilter"},
    };
    for (const auto& [key, field] : captions) {
        QTest::keyClick(FWindow.get(), key, Qt::AltModifier);
        EXPECT_EQ(QApplication::focusWidget(), Find<QWidget>(field))
            << field << " has not the focus but " << Std(QApplication::focusWidget()->objectName());
    }
    // A button's presses it: without a host, loading asks for one.
    QTest::keyClick(FWindow.get(), Qt::Key_L, Qt::AltModifier);
    ASSERT_TRUE(WaitFor([&] { return !FDialogs->Messages.empty(); }));
    EXPECT_EQ(FDialogs->Messages[0], QStringLiteral("Bitte Host bzw. IP-Adresse des Geräts eingeben."));
}

TEST_F(WindowKeyboard, TheSelectedRowStaysInViewAndSelected)
{
    OpenActiveWindow();
    EnterAgent();
    LoadAndWait();
    auto* grid = Find<QTableView>("FGrid");
    ASSERT_GE(Model()->rowCount(), 3);
    // The load leaves a current row; its name is what must stay selected through sorting.
    const QString selected = Cell(grid->currentIndex().row(), colName);
    ASSERT_FALSE(selected.isEmpty());
    // A grid two rows high, so that a sort can move the selection out of sight.
    auto* splitter = FWindow->findChild<QSplitter*>();
    // The header plus two rows plus 8 pixels of slack; with a 30-pixel header and rows of 30 that
    // is 30 + 60 + 8 = 98.
    const int gridHeight = grid->horizontalHeader()->height() + 2 * grid->verticalHeader()->defaultSectionSize() + 8;
    splitter->setSizes({gridHeight, splitter->height() - gridHeight});
    QApplication::processEvents();
    // The current index must still be the same interface and its cell must lie inside the
    // viewport, not merely exist.
    const auto visible = [&] {
        const QRect cell = grid->visualRect(grid->currentIndex());
        return Cell(grid->currentIndex().row(), colName) == selected && grid->viewport()->rect().contains(cell);
    };
    ASSERT_TRUE(visible());

    QHeaderView* header = grid->horizontalHeader();
    // Each column is clicked twice, once per sort order; emitting sectionClicked avoids working
    // out where the sections lie on screen.
    for (const int column : {colName, colName, colIdx, colIdx}) {
        emit header->sectionClicked(column);
        QApplication::processEvents();
        EXPECT_TRUE(visible()) << "after sorting by column " << column;
    }

    auto* filter = Find<QLineEdit>("FEdtFilter");
    // A filter that matches nothing hides the selected row.
    filter->setText(QStringLiteral("kein-solches-interface"));
    EXPECT_EQ(RowOf(selected), -1);
    // Clearing the filter must bring back both the current index and the row selection.
    filter->clear();
    ASSERT_GE(RowOf(selected), 0);
    EXPECT_EQ(grid->currentIndex().row(), RowOf(selected));
    EXPECT_TRUE(grid->selectionModel()->isRowSelected(RowOf(selected), {}));
}
