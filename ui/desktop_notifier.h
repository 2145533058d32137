#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace Ui {

// Desktop notifications over the session bus (org.freedesktop.Notifications). Where no server
// answers, or there is no session bus, the fallback shows the message instead (the tray's).
class TDesktopNotifier : public QObject {
public:
    using TFallback = std::function<void(const QString& ASummary, const QString& ABody)>;
    TDesktopNotifier(TFallback AFallback, QObject* AParent);

    // Returns at once; the bus's answer, or its failure, comes later on the UI thread.
    void Notify(const QString& ASummary, const QString& ABody);

private:
    TFallback FFallback;
};

} // namespace Ui
