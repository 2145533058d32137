/*
 * Checks how Ui::WriteErrorText turns a failed SNMP write into the German text shown to the user.
 * Error statuses meaning the write is not allowed share one text, and statuses refusing the value
 * share another; both texts name the status. Any other status keeps the error's own what() text.
 * Among exceptions, only a timeout is replaced, by a hint about requests that get no answer; every
 * other kind keeps its message.
 */
#include "ui/write_error_text.h"

#include "snmp/errors.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using Snmp::ESnmpError;

TEST(WriteErrorText, StatusesWithoutWriteAccess)
{
    // Statuses meaning the write is not allowed; each maps to the same no-write-access text,
    // naming the status.
    const std::pair<int32_t, const char*> cases[] = {
        {2, "noSuchName"}, {4, "readOnly"}, {6, "noAccess"}, {16, "authorizationError"}, {17, "notWritable"}};
    for (const auto& [status, name] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Ui::WriteErrorText(ESnmpError::CreateStatus(Snmp::TErrorStatus{status}, 1)),
                  std::string("Kein Schreibzugriff (") + name +
                      "): Die Community bzw. der SNMPv3-Benutzer hat keine Schreibrechte, oder das Gerät erlaubt "
                      "das Ändern von ifAlias nicht.");
    }
}

TEST(WriteErrorText, StatusesRefusingTheValue)
{
    // Statuses meaning the device refused the value; each maps to the same hint about length and
    // characters.
    const std::pair<int32_t, const char*> cases[] = {
        {3, "badValue"}, {7, "wrongType"}, {8, "wrongLength"}, {10, "wrongValue"}};
    for (const auto& [status, name] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Ui::WriteErrorText(ESnmpError::CreateStatus(Snmp::TErrorStatus{status}, 1)),
                  std::string("Das Gerät hat den Wert abgelehnt (") + name +
                      "). Evtl. zu lang oder unzulässige Zeichen (Umlaute vermeiden).");
    }
}

TEST(WriteErrorText, OtherStatusesKeepTheirMessage)
{
    // Every status from 1 to 18 not listed above keeps the error's own what() text.
    for (const int32_t status : {1, 5, 9, 11, 12, 13, 14, 15, 18}) {
        const ESnmpError error = ESnmpError::CreateStatus(Snmp::TErrorStatus{status}, 2);
        EXPECT_EQ(Ui::WriteErrorText(error), error.what()) << status;
    }
}

TEST(WriteErrorText, ExceptionKinds)
{
    // Only a timeout is replaced by a fixed hint; the SNMPv3 auth error, the generic SNMP error
    // and a plain runtime_error keep their messages.
    EXPECT_EQ(Ui::WriteErrorText(Snmp::ESnmpTimeout("Zeitüberschreitung")),
              "Keine Antwort vom Gerät. Viele Geräte verwerfen Anfragen mit falscher Write-Community kommentarlos - "
              "bitte Community bzw. SNMPv3-Zugangsdaten und SNMP-Zugriffsregeln (ACL) prüfen.");
    EXPECT_EQ(Ui::WriteErrorText(Snmp::ESnmpAuthError("Unbekannter SNMPv3-Benutzer")), "Unbekannter SNMPv3-Benutzer");
    EXPECT_EQ(Ui::WriteErrorText(ESnmpError("Antwort passt nicht")), "Antwort passt nicht");
    EXPECT_EQ(Ui::WriteErrorText(std::runtime_error("Host nicht gefunden")), "Host nicht gefunden");
}

} // namespace
