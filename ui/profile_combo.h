#pragma once

#include <QComboBox>

class QPoint;

namespace Ui {

// The editable drop-down of the device profiles. Its list opens as wide as its widest entry,
// at most as wide as the screen; an entry cut even then shows whole as its tooltip. In the open
// list, a right click or the menu key on an entry offers renaming and deleting it, F2 renames
// and Delete deletes the highlighted one; the list closes and the signals say which was meant.
class TProfileCombo : public QComboBox {
    Q_OBJECT
public:
    explicit TProfileCombo(QWidget* AParent);

    void showPopup() override;

signals:
    void RenameRequested(int AIndex);
    void DeleteRequested(int AIndex);

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void FitPopup();
    void ShowEntryMenu(int AIndex, const QPoint& AGlobalPos);
};

} // namespace Ui
