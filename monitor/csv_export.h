#pragma once

#include "monitor/port_info.h"
#include "util/named_values.h"

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace Snmp {

// A field separator the CSV files may use, with its name in the settings file.
struct TCsvSeparatorName {
    char Separator;
    const char* SettingsKey;   // the settings file's CsvTrennzeichen
};

// The order is fixed: the desktop program's options keep an index into it.
inline constexpr std::array<TCsvSeparatorName, 3> CsvSeparators = {{
    {';', "Semikolon"},
    {',', "Komma"},
    {'\t', "Tabulator"},
}};

// The separators by their names on the command line (tarnwell-cli watch --csv-separator).
inline constexpr auto CsvSeparatorOptions = Util::NamedValues<char>({{"semicolon", ';'}, {"comma", ','}, {"tab", '\t'}});

// A field in double quotes with every inner double quote doubled.
std::string CsvQuote(std::string_view AText);

// Writes the history of all interfaces, in list order and oldest sample first, as CSV: UTF-8
// with byte-order mark, CR LF, a header and ten fields a line. With "," as separator the
// percentages use a decimal point, otherwise the process-wide decimal separator. The file is
// written beside the target under a temporary name and renamed over it at the end, so a
// failure leaves an existing file untouched; it raises std::runtime_error naming the file
// and the reason.
void WriteCsvFile(const std::string& AFileName, std::span<const TPortInfo> APorts, char ASeparator);
// Writes a file made elsewhere (a CSV text, a picture of the chart), the same way and with the
// same failures.
void WriteExportFile(const std::string& AFileName, std::string_view AText);
// Raises the error WriteCsvFile would raise when the file cannot be created at all, so that a
// long measurement is not recorded for nothing.
void CheckCsvTarget(const std::string& AFileName);

} // namespace Snmp
