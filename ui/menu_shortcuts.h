#pragma once

#include <QObject>

class QWidget;

namespace Ui {

// Lets the shortcuts of a window's menu win over the focused control: a line edit on Linux
// claims Ctrl+E ("end of line") and the like for itself, so that a menu shortcut would do
// nothing while a text field has the focus. Watches the whole application as long as it lives.
class TMenuShortcuts : public QObject {
public:
    explicit TMenuShortcuts(QWidget* AWindow);

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    QWidget* FWindow;
};

} // namespace Ui
