// Loading the interface list on a worker of the shared pool.
#include "ui/main_form.h"

#include "monitor/discovery.h"
#include "monitor/formatting.h"
#include "ui/port_table_model.h"
#include "ui/qt_text.h"
#include "ui/traffic_chart.h"
#include "ui/ui_thread.h"

#include <QLabel>
#include <QPointer>
#include <QThreadPool>

#include <algorithm>

namespace Ui {

void TfrmMain::LoadInterfaces(bool AAutoStart)
{
    // A second load while one is running is ignored; FLoading is cleared only in InterfacesLoaded,
    // on the UI thread, whether the load succeeded or not.
    if (FLoading)
        return;
    Snmp::TSnmpSettings settings;
    if (!ReadSettings(settings))
        return;
    // Any running measurement is stopped before the port list is replaced, and StopPolling raises
    // FPollGen so that poll cycles already queued for the old list are dropped.
    StopPolling();
    // The key is stored as FLoadedKey only on success; StartPolling compares it with the current
    // settings to decide whether the list must be loaded again.
    const std::string key = ConnectionKey(settings);
    FLoading = true;
    UpdateControls();
    SetStatus(QStringLiteral("Lese Interfaces von %1 ...").arg(Q(settings.Host)));
    // The QPointer becomes null when the window is destroyed, so the result posted back can tell
    // that its window is gone.
    const QPointer<TfrmMain> self(this);
    // The worker gets only copies (settings, key, flag) and never touches the window; everything
    // it learns travels back through PostToUiThread.
    QThreadPool::globalInstance()->start([self, settings, key, AAutoStart] {
        Snmp::TDeviceInfo device;
        std::vector<Snmp::TPortInfo> ports;
        std::string error;
        // Stays false if DiscoverInterfaces throws, so a failure is recognised even when the
        // exception carries an empty message.
        bool succeeded = false;
        try {
            ports = Snmp::DiscoverInterfaces(settings, device);
            succeeded = true;
        } catch (const std::exception& e) {
            error = e.what();
        } catch (...) {
            error = "Unbekannter Fehler";
        }
        // The lambda is mutable so that the captured port list can be moved again into
        // InterfacesLoaded instead of being copied.
        PostToUiThread([self, ports = std::move(ports), succeeded, device, key, error, AAutoStart]() mutable {
            // Only the window that started the load takes its result.
            if (TfrmMain* window = MainWindow(); window != nullptr && window == self.data())
                window->Guarded([&] {
                    window->InterfacesLoaded(std::move(ports), succeeded, device, key, error, AAutoStart);
                });
        });
    });
}

void TfrmMain::InterfacesLoaded(std::vector<Snmp::TPortInfo> APorts, bool ASucceeded, const Snmp::TDeviceInfo& ADevice,
                                const std::string& AKey, const std::string& AError, bool AAutoStart)
{
    FLoading = false;
    // On failure the previous port list and FLoadedKey stay as they were, and no auto-start takes
    // place.
    if (!AError.empty() || !ASucceeded) {
        SetStatus(QStringLiteral("Fehler: ") + Q(AError));
        UpdateControls();
        ShowMessage(QStringLiteral("Die Interfaces konnten nicht gelesen werden:\r\n\r\n") + Q(AError));
        return;
    }
    // The selection, the visible list and the model rows all hold pointers into FPorts; they are
    // cleared before the vector is replaced so that none of them points into freed storage.
    SelectPort(nullptr);
    FVisible.clear();
    FModel->SetRows({});
    FPorts = std::move(APorts);
    FLoadedKey = AKey;
    FLblDevice->setText(Q(Snmp::DeviceLine(ADevice)));

    const auto up = std::find_if(FPorts.begin(), FPorts.end(), [](const Snmp::TPortInfo& p) { return p.OperStatus == 1; });
    // The first port that is up (OperStatus 1) is preferred, otherwise the first port. For
    // example, statuses 2, 1, 1 select the second port; an empty list selects none.
    SelectPort(up != FPorts.end() ? &*up : FPorts.empty() ? nullptr : &FPorts.front());
    RefreshGrid();
    SetStatus(QStringLiteral("%1 Interfaces gefunden.").arg(FPorts.size()));
    UpdateControls();
    // StartPolling loads with AAutoStart when the list is missing or outdated. By now FLoadedKey
    // matches, so the second StartPolling measures instead of loading again.
    if (AAutoStart)
        StartPolling();
}

} // namespace Ui
