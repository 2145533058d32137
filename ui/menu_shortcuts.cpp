/*
 * Gives one window's menu shortcuts priority over the focused control. An application-wide event
 * filter answers that control's ShortcutOverride event whenever the key matches a menu action
 * exactly.
 */
#include "ui/menu_shortcuts.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QWidget>

namespace Ui {

TMenuShortcuts::TMenuShortcuts(QWidget* AWindow) : QObject(AWindow), FWindow(AWindow)
{
    // The filter goes on the whole application because ShortcutOverride is sent to whichever
    // widget has the focus, which can be any child of the window.
    qApp->installEventFilter(this);
}

bool TMenuShortcuts::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    // Only ShortcutOverride events aimed at widgets inside FWindow are examined; every other event
    // passes through untouched.
    if (AEvent->type() != QEvent::ShortcutOverride || !AWatched->isWidgetType() ||
        static_cast<QWidget*>(AWatched)->window() != FWindow)
        return false;
    const QKeySequence pressed(static_cast<QKeyEvent*>(AEvent)->keyCombination());
    // Every action under every menu bar of the window is checked. Only an exact match counts, so
    // the first key of a longer sequence does not.
    for (const QMenuBar* bar : FWindow->findChildren<QMenuBar*>())
        for (const QAction* action : bar->findChildren<QAction*>())
            if (!action->shortcut().isEmpty() && action->shortcut().matches(pressed) == QKeySequence::ExactMatch) {
                // Unaccepted and kept from every control on the way up: the shortcut runs.
                AEvent->ignore();
                // Returning true keeps the event from the focused control, and leaving it
                // unaccepted lets Qt dispatch the key as a shortcut.
                return true;
            }
    return false;
}

} // namespace Ui
