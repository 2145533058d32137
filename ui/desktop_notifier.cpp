/*
 * Shows a desktop notification through an asynchronous Notify call on the session bus and returns
 * without waiting. A pending-call watcher, parented to the notifier, waits for the reply, runs the
 * fallback if the reply is an error, and then deletes itself.
 */
#include "ui/desktop_notifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace Ui {

namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
// The server's own time on screen.
constexpr int kServerTimeout = -1;

} // namespace

TDesktopNotifier::TDesktopNotifier(TFallback AFallback, QObject* AParent)
    : QObject(AParent), FFallback(std::move(AFallback))
{
}

void TDesktopNotifier::Notify(const QString& ASummary, const QString& ABody)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // With no session bus there is nothing to call, so the fallback shows the message at once.
    if (!bus.isConnected()) {
        FFallback(ASummary, ABody);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                                       QString::fromLatin1(kService), QStringLiteral("Notify"));
    // The body is plain text from devices (interface names): markup a server might read in it
    // is escaped.
    call << QStringLiteral("Tarnwell") << 0u << QStringLiteral("tarnwell") << ASummary << ABody.toHtmlEscaped()
         << QStringList() << QVariantMap{{QStringLiteral("urgency"), QVariant::fromValue<uchar>(2)}}
         << kServerTimeout;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    // Summary and body are copied into the handler because it runs after Notify has returned; the
    // fallback gets the unescaped body. The notifier is the connection context, so destroying it
    // drops the handler.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, ASummary, ABody](QDBusPendingCallWatcher* AWatcher) {
        const QDBusPendingReply<uint> reply = *AWatcher;
        if (reply.isError())
            FFallback(ASummary, ABody);
        AWatcher->deleteLater();
    });
}

} // namespace Ui
