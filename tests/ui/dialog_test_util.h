#pragma once

#include <QApplication>
#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace TestUi {

// The item of that text in a menu; a failure of the test when there is none.
inline QAction* ActionOf(const QMenu& AMenu, const QString& AText)
{
    for (QAction* action : AMenu.actions())
        if (action->text() == AText)
            return action;
    ADD_FAILURE() << "no menu item " << AText.toStdString();
    return nullptr;
}

// The child control of that object name; throws when there is none.
template <typename T>
T* Child(const QWidget& AForm, const char* AName)
{
    T* child = AForm.findChild<T*>(QString::fromLatin1(AName));
    if (child == nullptr)
        throw std::runtime_error(std::string("no control ") + AName);
    return child;
}

// Runs AAction on the dialog of type TForm once its exec() has shown it. Should no such dialog
// appear, every open dialog is rejected so that the test fails instead of hanging.
template <typename TForm>
void WhenShown(std::function<void(TForm&)> AAction)
{
    QTimer::singleShot(0, qApp, [AAction] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* form = dynamic_cast<TForm*>(widget); form != nullptr && form->isVisible()) {
                AAction(*form);
                return;
            }
        ADD_FAILURE() << "no dialog shown";
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* dialog = dynamic_cast<QDialog*>(widget))
                dialog->reject();
    });
}

} // namespace TestUi
