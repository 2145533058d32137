/*
 * Combo box for profiles whose popup list is widened just before each showing and whose list
 * events pass through this object's event filter. showPopup runs FitPopup and then the base popup.
 * Within the filter, right clicks are swallowed, context-menu events open a rename/delete menu for
 * the entry, and F2 or Delete emit the matching signal at once. Each path hides the popup before
 * the signal goes out, and passes the row of the entry concerned.
 */
#include "ui/profile_combo.h"

#include <QAbstractItemView>
#include <QContextMenuEvent>
#include <QFrame>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>

#include <algorithm>

namespace Ui {

TProfileCombo::TProfileCombo(QWidget* AParent) : QComboBox(AParent)
{
    // After the list's own filters, so that these see its events first.
    view()->installEventFilter(this);
    // Mouse events arrive at the viewport and key events at the view, so both need the filter.
    view()->viewport()->installEventFilter(this);
}

void TProfileCombo::showPopup()
{
    // Sets the list's minimum width before the base class lays out and shows the popup.
    FitPopup();
    QComboBox::showPopup();
}

void TProfileCombo::FitPopup()
{
    QAbstractItemView* list = view();
    const auto* frame = qobject_cast<const QFrame*>(list->parentWidget());
    // Screen width left for the list once the popup container's frame on both sides is taken off.
    const int room = screen()->availableGeometry().width() - (frame != nullptr ? 2 * frame->frameWidth() : 0);
    // Adds the list's own frame on both sides, plus a scrollbar's width only when more entries
    // exist than maxVisibleItems, which is when a scrollbar appears.
    const int chrome = 2 * list->frameWidth() +
                       (count() > maxVisibleItems() ? list->verticalScrollBar()->sizeHint().width() : 0);
    int widest = 0;
    for (int i = 0; i < count(); ++i) {
        const int width = list->sizeHintForIndex(model()->index(i, modelColumn(), rootModelIndex())).width() + chrome;
        widest = std::max(widest, width);
        // With room 1000, an entry 1200 wide gets its full text as tooltip, while one 600 wide
        // gets an empty QVariant, clearing a tooltip left from an earlier fitting.
        setItemData(i, width > room ? QVariant(itemText(i)) : QVariant(), Qt::ToolTipRole);
    }
    // Widest entry capped at the room: widest 1200 and room 1000 give 1000.
    list->setMinimumWidth(std::min(widest, room));
}

bool TProfileCombo::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    QAbstractItemView* list = view();
    switch (AEvent->type()) {
    // Both press and release are swallowed, since either could select or choose the entry under
    // the pointer.
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
        // A right click brings the entry's menu; the list would take it for a choice.
        if (static_cast<QMouseEvent*>(AEvent)->button() == Qt::RightButton)
            return true;
        break;
    case QEvent::ContextMenu: {
        const auto* event = static_cast<QContextMenuEvent*>(AEvent);
        // A mouse menu targets the entry under the pointer, while one from the keyboard targets
        // the highlighted entry and opens at that entry's bottom-left corner.
        const QModelIndex index = event->reason() == QContextMenuEvent::Mouse
                                      ? list->indexAt(list->viewport()->mapFromGlobal(event->globalPos()))
                                      : list->currentIndex();
        // A menu request outside any entry is consumed without showing a menu.
        if (!index.isValid())
            return true;
        const QPoint at = event->reason() == QContextMenuEvent::Mouse
                              ? event->globalPos()
                              : list->viewport()->mapToGlobal(list->visualRect(index).bottomLeft());
        ShowEntryMenu(index.row(), at);
        return true;
    }
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(AEvent)->key();
        const QModelIndex index = list->currentIndex();
        // Every other key, and F2 or Delete without a highlighted entry, go on to the base class.
        if ((key != Qt::Key_F2 && key != Qt::Key_Delete) || !index.isValid())
            break;
        // The list closes first, so receivers of the signal act on a closed popup.
        hidePopup();
        if (key == Qt::Key_F2)
            emit RenameRequested(index.row());
        else
            emit DeleteRequested(index.row());
        return true;
    }
    default:
        break;
    }
    return QComboBox::eventFilter(AWatched, AEvent);
}

void TProfileCombo::ShowEntryMenu(int AIndex, const QPoint& AGlobalPos)
{
    hidePopup();
    // popup() does not block; WA_DeleteOnClose frees the menu once it closes. Each action captures
    // AIndex by value, so it emits the row the menu was opened for.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(QStringLiteral("&Umbenennen ...\tF2"), this, [this, AIndex] { emit RenameRequested(AIndex); });
    menu->addAction(QStringLiteral("&Löschen ...\tEntf"), this, [this, AIndex] { emit DeleteRequested(AIndex); });
    menu->popup(AGlobalPos);
}

} // namespace Ui
