// Loading the interface list on a worker of the shared pool.
#include "ui/device_page.h"

#include "monitor/discovery.h"
#include "monitor/formatting.h"
#include "ui/elided_label.h"
#include "ui/device_page_worker.h"
#include "ui/port_table_model.h"
#include "ui/qt_text.h"
#include "ui/traffic_chart.h"

#include <algorithm>

namespace Ui {

// Nothing changes unless the connection fields read as valid settings and any unexported history
// may go; only then is the running measurement stopped and discovery handed to a worker.
void TDevicePage::LoadInterfaces(bool AAutoStart)
{
    // A second load while one is pending is ignored, so only one result is ever awaited.
    if (FLoading)
        return;
    Snmp::TSnmpSettings settings;
    if (!ReadSettings(settings) || !MayDropHistory())
        return;
    StopPolling();
    FLoading = true;
    // Each load takes a new generation; a cancel or a later load moves FLoadGen on, e.g. this load
    // gets 3, a cancel makes it 4, and the result stamped 3 is dropped at the check below.
    const int32_t generation = ++FLoadGen;
    UpdateControls();
    SetStatus(QStringLiteral("Lese Interfaces von %1 ...").arg(Q(settings.Host)));
    struct TLoaded {
        std::vector<Snmp::TPortInfo> Ports;
        Snmp::TDeviceInfo Device;
    };
    RunWorker<TLoaded>(
        [settings] {
            TLoaded loaded;
            // Discovery returns the ports and fills the device facts through its second argument.
            loaded.Ports = Snmp::DiscoverInterfaces(settings, loaded.Device);
            return loaded;
        },
        [](const std::exception& AError) { return std::string(AError.what()); },
        [settings, AAutoStart, generation](TDevicePage& AWindow, TLoaded ALoaded, const std::optional<std::string>& AError) {
            if (generation != AWindow.FLoadGen)
                return;
            AWindow.InterfacesLoaded(std::move(ALoaded.Ports), !AError, ALoaded.Device, settings,
                                     AError.value_or(""), AAutoStart);
        });
}

void TDevicePage::InterfacesLoaded(std::vector<Snmp::TPortInfo> APorts, bool ASucceeded, const Snmp::TDeviceInfo& ADevice,
                                const Snmp::TSnmpSettings& ASettings, const std::string& AError, bool AAutoStart)
{
    FLoading = false;
    // An error text or a failed run counts as failure; the ports, selection and grid of the last
    // load stay as they were.
    if (!AError.empty() || !ASucceeded) {
        SetStatus(QStringLiteral("Fehler: ") + Q(AError), 0);
        UpdateControls();
        ShowMessage(QStringLiteral("Die Interfaces konnten nicht gelesen werden:\r\n\r\n") + Q(AError),
                    TMessageKind::Critical);
        return;
    }
    // The same device loaded again keeps its selected interface (ifIndex counts from 1).
    const std::string key = ConnectionKey(ASettings);
    // 0 stands for no interface to keep, so a different device or no selection falls through to
    // the defaults below.
    const int32_t kept = FSelected != nullptr && key == FLoadedKey ? FSelected->IfIndex : 0;
    // The chart and the model are emptied before FPorts is replaced, because both hold pointers
    // into the old vector.
    SelectPort(nullptr);
    FModel->SetRows({});
    FModel->SetStale({});
    FModel->SetAlarmed({});
    FAlarms.Reset();
    FPorts = std::move(APorts);
    Snmp::SetHistoryLimit(FPorts, FShared.Options.HistorySize);
    FLoadedKey = key;
    FPanel->RememberDevice(ASettings, ADevice.SysName);
    NameDeviceInTitle(ADevice.SysName, ASettings.Host);
    FDevice = ADevice;
    ShowDevice(FDevice);

    // Selection falls back from the kept ifIndex to the first interface that is up, then to the
    // first one, then to none for an empty list.
    auto selected = std::find_if(FPorts.begin(), FPorts.end(),
                                 [kept](const Snmp::TPortInfo& p) { return kept != 0 && p.IfIndex == kept; });
    if (selected == FPorts.end())
        selected = std::find_if(FPorts.begin(), FPorts.end(), [](const Snmp::TPortInfo& p) { return p.IsUp(); });
    SelectPort(selected != FPorts.end() ? &*selected : FPorts.empty() ? nullptr : &FPorts.front());
    // Series and mutes are applied again because they are set per port, and these ports are new.
    ShowSeries();
    ShowMuted();
    RefreshGrid();
    SetStatus(QStringLiteral("%1 Interfaces gefunden.").arg(FPorts.size()));
    UpdateControls();
    LoadRecordedPast(ASettings);
    if (AAutoStart)
        StartPolling();
}

void TDevicePage::CancelLoad()
{
    if (!FLoading)
        return;
    // The worker keeps running; only its result is left unread, through the generation check.
    ++FLoadGen;
    FLoading = false;
    UpdateControls();
    SetStatus(QStringLiteral("Laden abgebrochen."));
}

void TDevicePage::ShowDevice(const Snmp::TDeviceInfo& ADevice)
{
    FLblDevice->setText(Q(Snmp::DeviceLine(ADevice)));
    // Name and uptime stay readable; the device's long description may be cut.
    Snmp::TDeviceInfo brief = ADevice;
    // The label keeps the text without the description whole and shortens only what follows it.
    brief.SysDescr.clear();
    FLblDevice->SetWholePrefix(Q(Snmp::DeviceLine(brief)));
}

} // namespace Ui
