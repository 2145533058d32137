/*
 * Hands the callable to the application object's event queue, to run later in its thread.
 */
#include "ui/ui_thread.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace Ui {

void PostToUiThread(std::function<void()> AAction)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(AAction), Qt::QueuedConnection);
}

} // namespace Ui
