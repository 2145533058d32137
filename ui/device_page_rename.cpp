// Changing an interface's description (ifAlias) on the device.
#include "ui/device_page.h"

#include "monitor/if_alias.h"
#include "ui/device_page_worker.h"
#include "ui/port_filter_model.h"
#include "ui/qt_text.h"
#include "ui/traffic_chart.h"
#include "ui/write_error_text.h"

#include <QModelIndex>

namespace Ui {

// A double-click selects the row's port and opens the description dialog for it. Rows without a
// port are ignored.
void TDevicePage::GridDoubleClicked(const QModelIndex& AIndex)
{
    Snmp::TPortInfo* port = FFilter->Port(AIndex);
    if (port == nullptr)
        return;
    SelectPort(port);
    RenameSelected();
}

// Refused while a write or a load is running, without a selected interface, or when the connection
// fields no longer match the loaded device. Each confirmation in the dialog clears any remembered
// failed write, stores the typed community, and writes only a changed text. The dialog closes only
// when ADone reports success.
void TDevicePage::RenameSelected()
{
    if (FRenaming || FLoading)
        return;
    if (FSelected == nullptr) {
        ShowMessage(QStringLiteral("Bitte zuerst ein Interface in der Tabelle auswählen."), TMessageKind::Warning);
        return;
    }
    Snmp::TSnmpSettings settings;
    if (!ReadSettings(settings))
        return;
    if (ConnectionKey(settings) != FLoadedKey) {
        ShowMessage(QStringLiteral("Die Verbindungsdaten wurden geändert. Bitte zuerst \"Interfaces laden\"."),
                    TMessageKind::Warning);
        return;
    }
    // The dialog reopens with the text that last failed to write, but only for the same loaded
    // device and the same interface index.
    const bool retry = FUnwrittenAlias && FUnwrittenAlias->Key == FLoadedKey && FUnwrittenAlias->IfIndex == FSelected->IfIndex;
    QString description = Q(retry ? FUnwrittenAlias->Text : FSelected->Alias);
    QString community = Q(FWriteCommunity);
    // One arg() call: a "%1" inside a device's interface name must stay text.
    const QString title = QStringLiteral("%1  (Index %2)  auf  %3")
                              .arg(Q(FSelected->DisplayName()), QString::number(FSelected->IfIndex), Q(settings.Host));
    // SNMPv3 does not use a community string, so the field is only offered for the other versions.
    const bool askCommunity = settings.Version != Snmp::TSnmpVersion::snmpV3;
    // The dialog stays open while the device answers, and after a failure, until a write succeeds.
    FShared.Dialogs->AskDescription(
        this, title, description, community, askCommunity,
        [this, settings, askCommunity, ifIndex = FSelected->IfIndex, alias = FSelected->Alias,
         name = FSelected->DisplayName()](const QString& ADescription, const QString& ACommunity,
                                          std::function<void(bool)> ADone) {
            // Any earlier failure is forgotten here; RenameDone remembers it again if this write
            // fails too.
            FUnwrittenAlias.reset();
            if (askCommunity)
                FWriteCommunity = Std(ACommunity);
            const std::string newAlias = Std(ADescription);
            // An unchanged description is not written, and nothing is said about it.
            if (newAlias == alias)
                ADone(true);
            else
                WriteAlias(settings, ifIndex, name, newAlias, std::move(ADone));
        });
}

// Runs WriteIfAlias on a worker thread with the key and write community copied at the start.
// FRenaming stays set until RenameDone, which blocks further renames and is reflected by
// UpdateControls. ADone receives true only on success, which closes the dialog.
void TDevicePage::WriteAlias(const Snmp::TSnmpSettings& ASettings, int32_t AIfIndex, const std::string& APortName,
                          const std::string& ANewAlias, std::function<void(bool)> ADone)
{
    const std::string key = FLoadedKey;
    const std::string writeCommunity = FWriteCommunity;
    FRenaming = true;
    UpdateControls();
    SetStatus(QStringLiteral("Schreibe Beschreibung für %1 ...").arg(Q(APortName)));
    RunWorker<std::string>(
        [settings = ASettings, writeCommunity, AIfIndex, ANewAlias] {
            return Snmp::WriteIfAlias(settings, writeCommunity, AIfIndex, ANewAlias);
        },
        WriteErrorText,
        [key, AIfIndex, ANewAlias, ADone](TDevicePage& AWindow, const std::string& AReadBack,
                                          const std::optional<std::string>& AError) {
            // On failure, the new text stands in for the read-back and the error text is passed
            // on. On success, the device's read-back is passed with an empty error, and RenameDone
            // tells the two cases apart by that empty error.
            AWindow.RenameDone(key, AIfIndex, ANewAlias, AError ? ANewAlias : AReadBack, AError.value_or(""));
            ADone(!AError);
        });
}

// Clears the busy state and reports the result. A failure is remembered as TUnwrittenAlias so that
// the next RenameSelected on the same interface offers that text again. On success, the ports'
// aliases are updated only while the same device is still loaded, and the grid and chart are
// refreshed either way.
void TDevicePage::RenameDone(const std::string& AKey, int32_t AIfIndex, const std::string& ANew,
                          const std::string& ARead, const std::string& AError)
{
    FRenaming = false;
    UpdateControls();
    if (!AError.empty()) {
        FUnwrittenAlias = TUnwrittenAlias{AKey, AIfIndex, ANew};
        SetMessage(QStringLiteral("Ändern fehlgeschlagen: ") + Q(AError), 0);
        ShowMessage(QStringLiteral("Die Beschreibung konnte nicht geändert werden:\r\n\r\n") + Q(AError),
                    TMessageKind::Critical);
        return;
    }
    // Every port with this interface index takes the text the device read back, not the text that
    // was typed.
    if (AKey == FLoadedKey) {
        for (Snmp::TPortInfo& port : FPorts)
            if (port.IfIndex == AIfIndex)
                port.Alias = ARead;
    }
    RefreshGrid();
    FChart->update();
    // When the device reports a different text than was written, that text is shown instead of the
    // success note.
    if (ARead != ANew)
        SetMessage(QStringLiteral("Geschrieben, aber das Gerät meldet jetzt: \"%1\"").arg(Q(ARead)));
    else
        SetMessage(QStringLiteral("Beschreibung von Interface %1 geändert in \"%2\". Hinweis: Konfiguration ggf. auf "
                                 "dem Gerät speichern (z.B. \"write memory\").")
                      .arg(AIfIndex)
                      .arg(Q(ANew)));
}

} // namespace Ui
