/*
 * Writes interface histories as CSV, and other export texts, through an atomic file that is
 * committed only after every write has succeeded. Each public writer runs inside Writing, which
 * turns a std::system_error into a std::runtime_error that names the file and the reason.
 * CheckCsvTarget goes through the same wrapper with a probe file that is never committed, so an
 * unusable target shows up before any data exists. CsvQuote quotes every text field of a line.
 */
#include "monitor/csv_export.h"

#include "util/atomic_file.h"
#include "util/file_error_text.h"
#include "util/number_format.h"
#include "util/ole_date.h"
#include "util/text_format.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace Snmp {

namespace {

// Lines collect in memory and go to the file in one write once the buffer reaches 64 KiB, instead
// of one write per sample.
constexpr size_t kFlushSize = 64 * 1024;

// Streams the header and one line per history sample; the file is put in place at the end.
void WriteCsvLines(const std::string& AFileName, std::span<const TPortInfo> APorts, char ASeparator,
                   const std::string& APercentSeparator)
{
    Util::TAtomicFile file(AFileName);
    static constexpr const char* header[] = {"Zeit",          "IfIndex",    "Name",        "Beschreibung", "IP-Adressen",
                                             "Speed (bit/s)", "In (bit/s)", "Out (bit/s)", "In %",         "Out %"};
    std::string buffer = "\xEF\xBB\xBF";
    for (size_t i = 0; i < std::size(header); ++i) {
        if (i > 0)
            buffer += ASeparator;
        buffer += header[i];
    }
    buffer += "\r\n";

    for (const TPortInfo& port : APorts) {
        // An interface without samples contributes no line, so an export where every history is
        // empty holds only the header.
        if (port.History.empty())
            continue;
        // The interface's part of every line, from the IfIndex to the speed.
        const std::string sep(1, ASeparator);
        // The fixed part starts and ends with a separator, so the time goes in front and the In
        // value behind it; with ';', IfIndex 3 and speed 1000 it reads ;3;"name";"desc";"ip";1000;
        const std::string fixed = sep + std::to_string(port.IfIndex) + sep + CsvQuote(port.DisplayName()) + sep +
                                  CsvQuote(port.Description()) + sep + CsvQuote(port.IpText()) + sep +
                                  std::to_string(port.SpeedBps) + sep;
        const auto speed = static_cast<double>(port.SpeedBps);
        for (const TTrafficSample& sample : port.History) {
            buffer += Util::FormatDateTimeText(sample.Time);
            buffer += fixed;
            buffer += Util::FormatFixed(sample.InBps, 0);
            buffer += ASeparator;
            buffer += Util::FormatFixed(sample.OutBps, 0);
            buffer += ASeparator;
            // A speed of 0 leaves both percentage fields empty, but the separators still keep ten
            // fields. Example: 500 bit/s in on 1000 bit/s gives 50.00.
            if (port.SpeedBps != 0)
                buffer += Util::FormatFixed(sample.InBps / speed * 100.0, 2, APercentSeparator);
            buffer += ASeparator;
            if (port.SpeedBps != 0)
                buffer += Util::FormatFixed(sample.OutBps / speed * 100.0, 2, APercentSeparator);
            buffer += "\r\n";
            // The check comes after a complete line, so the buffer is only ever handed over at
            // line boundaries.
            if (buffer.size() >= kFlushSize) {
                file.Write(buffer);
                buffer.clear();
            }
        }
    }
    file.Write(buffer);
    // Commit is reached only when every write has succeeded; an exception skips it.
    file.Commit();
}

// Runs AWrite on the file; a failure raises std::runtime_error naming the file and the reason.
template <typename TWrite>
void Writing(const std::string& AFileName, TWrite AWrite)
{
    try {
        // Only std::system_error is translated; any other exception passes through unchanged.
        AWrite();
    } catch (const std::system_error& e) {
        throw std::runtime_error(Util::Format("Die Datei \"%s\" konnte nicht geschrieben werden: %s", AFileName.c_str(),
                                        Util::FileErrorText(e.code().value()).c_str()));
    }
}

} // namespace

std::string CsvQuote(std::string_view AText)
{
    // Example: a"b becomes "a""b"; an empty text becomes "".
    std::string field = "\"";
    for (const char c : AText) {
        if (c == '"')
            field += '"';
        field += c;
    }
    field += '"';
    return field;
}

void CheckCsvTarget(const std::string& AFileName)
{
    // The probe is destroyed without Commit, so the target itself is not replaced.
    Writing(AFileName, [&] { const Util::TAtomicFile probe(AFileName); });
}

void WriteCsvFile(const std::string& AFileName, std::span<const TPortInfo> APorts, char ASeparator)
{
    // A comma separator would clash with a decimal comma.
    const std::string percentSeparator = ASeparator == ',' ? "." : Util::NumberFormat().DecimalSeparator;
    Writing(AFileName, [&] { WriteCsvLines(AFileName, APorts, ASeparator, percentSeparator); });
}

void WriteExportFile(const std::string& AFileName, std::string_view AText)
{
    Writing(AFileName, [&] {
        Util::TAtomicFile file(AFileName);
        file.Write(AText);
        file.Commit();
    });
}

} // namespace Snmp
