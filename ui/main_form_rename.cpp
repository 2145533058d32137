// Changing an interface's description (ifAlias) on the device.
#include "ui/main_form.h"

#include "monitor/if_alias.h"
#include "ui/main_form_worker.h"
#include "ui/port_filter_model.h"
#include "ui/qt_text.h"
#include "ui/traffic_chart.h"
#include "ui/write_error_text.h"

#include <QModelIndex>

namespace Ui {

// A double-click on a row selects that row's interface and opens the rename dialog for it. A
// double-click on no row gives a null port, so nothing happens.
void TfrmMain::GridDoubleClicked(const QModelIndex& AIndex)
{
    Snmp::TPortInfo* port = FFilter->Port(AIndex);
    if (port == nullptr)
        return;
    SelectPort(port);
    RenameSelected();
}

void TfrmMain::RenameSelected()
{
    // A request while a write is still running, or while interfaces are loading, is ignored, so a
    // second write cannot start from here.
    if (FRenaming || FLoading)
        return;
    if (FSelected == nullptr) {
        ShowMessage(QStringLiteral("Bitte zuerst ein Interface in der Tabelle auswählen."));
        return;
    }
    Snmp::TSnmpSettings settings;
    if (!ReadSettings(settings))
        return;
    // FSelected and its IfIndex come from the device of FLoadedKey. With other connection data in
    // the form, the same index could name an interface on another device, so the user must load
    // again first.
    if (ConnectionKey(settings) != FLoadedKey) {
        ShowMessage(QStringLiteral("Die Verbindungsdaten wurden geändert. Bitte zuerst \"Interfaces laden\"."));
        return;
    }
    // After a failed write to the same connection and interface, the dialog offers the text that
    // was not written instead of the alias. For example, after a failure on index 5, reopening 5
    // shows the unsent text, while reopening 7 shows 7's alias.
    const bool retry = FUnwrittenAlias && FUnwrittenAlias->Key == FLoadedKey && FUnwrittenAlias->IfIndex == FSelected->IfIndex;
    QString description = Q(retry ? FUnwrittenAlias->Text : FSelected->Alias);
    QString community = Q(FWriteCommunity);
    // One arg() call: a "%1" inside a device's interface name must stay text.
    const QString title = QStringLiteral("%1  (Index %2)  auf  %3")
                              .arg(Q(FSelected->DisplayName()), QString::number(FSelected->IfIndex), Q(settings.Host));
    // The dialog asks for a write community only when the version is not SNMPv3.
    const bool askCommunity = settings.Version != Snmp::TSnmpVersion::snmpV3;
    if (!FDialogs->AskDescription(this, title, description, community, askCommunity))
        return;
    // The kept unwritten text is dropped once the dialog is confirmed, even if the text then
    // proves unchanged.
    FUnwrittenAlias.reset();
    if (askCommunity)
        FWriteCommunity = Std(community);
    const std::string newAlias = Std(description);
    // An unchanged text starts no worker and sets no status.
    if (newAlias == FSelected->Alias)
        return;

    // The worker and its callback run later, so they capture copies taken now rather than reading
    // FSelected or FLoadedKey when they run.
    const int32_t ifIndex = FSelected->IfIndex;
    const std::string key = FLoadedKey;
    const std::string writeCommunity = FWriteCommunity;
    // FRenaming stays set until RenameDone clears it, which blocks further renames in the
    // meantime.
    FRenaming = true;
    UpdateControls();
    SetStatus(QStringLiteral("Schreibe Beschreibung für %1 ...").arg(Q(FSelected->DisplayName())));
    RunWorker<std::string>(
        [settings, writeCommunity, ifIndex, newAlias] {
            return Snmp::WriteIfAlias(settings, writeCommunity, ifIndex, newAlias);
        },
        WriteErrorText,
        [key, ifIndex, newAlias](TfrmMain& AWindow, const std::string& AReadBack,
                                 const std::optional<std::string>& AError) {
            // On failure, the text that was sent stands in for the read-back value, and the error
            // text is passed on. RenameDone decides only by whether the error is empty.
            AWindow.RenameDone(key, ifIndex, newAlias, AError ? newAlias : AReadBack, AError.value_or(""));
        });
}

void TfrmMain::RenameDone(const std::string& AKey, int32_t AIfIndex, const std::string& ANew,
                          const std::string& ARead, const std::string& AError)
{
    // The flag is cleared first, so the controls are enabled again on both success and failure.
    FRenaming = false;
    UpdateControls();
    if (!AError.empty()) {
        // The failed text is kept for this connection and index, so the next rename of the same
        // interface offers it again.
        FUnwrittenAlias = TUnwrittenAlias{AKey, AIfIndex, ANew};
        SetStatus(QStringLiteral("Ändern fehlgeschlagen: ") + Q(AError), 0);
        ShowMessage(QStringLiteral("Die Beschreibung konnte nicht geändert werden:\r\n\r\n") + Q(AError));
        return;
    }
    // Rows are updated only if the loaded list still belongs to the connection the write went to.
    // Every port with that index gets the value the device reported back.
    if (AKey == FLoadedKey) {
        for (Snmp::TPortInfo& port : FPorts)
            if (port.IfIndex == AIfIndex)
                port.Alias = ARead;
    }
    RefreshGrid();
    FChart->update();
    // The device may report a text other than the one sent. The status then shows the device's
    // text, which is also what the row now holds.
    if (ARead != ANew)
        SetStatus(QStringLiteral("Geschrieben, aber das Gerät meldet jetzt: \"%1\"").arg(Q(ARead)));
    else
        SetStatus(QStringLiteral("Beschreibung von Interface %1 geändert in \"%2\". Hinweis: Konfiguration ggf. auf "
                                 "dem Gerät speichern (z.B. \"write memory\").")
                      .arg(AIfIndex)
                      .arg(Q(ANew)));
}

} // namespace Ui
