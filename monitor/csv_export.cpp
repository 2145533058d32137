#include "monitor/csv_export.h"

#include "monitor/number_format.h"
#include "monitor/ole_date.h"
#include "snmp/random.h"
#include "snmp/text_format.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

namespace Snmp {

namespace {

constexpr size_t kFlushSize = 64 * 1024;
constexpr int kTempAttempts = 16;

std::string ReasonText(int AErrno)
{
    switch (AErrno) {
    case ENOENT: return "Ordner nicht gefunden";
    case EACCES:
    case EPERM: return "Zugriff verweigert";
    case ENOSPC: return "Kein Speicherplatz mehr auf dem Datenträger";
    case EDQUOT: return "Speicherkontingent überschritten";
    case EROFS: return "Das Dateisystem ist schreibgeschützt";
    case EISDIR: return "Der Name bezeichnet einen Ordner";
    case ENOTDIR: return "Ein Teil des Pfades ist kein Ordner";
    case ENAMETOOLONG: return "Der Dateiname ist zu lang";
    case EFBIG: return "Die Datei ist zu groß";
    case EIO: return "Ein-/Ausgabefehler";
    default: return Format("Systemfehler %d (%s)", AErrno, std::strerror(AErrno));
    }
}

// The open temporary file; unless committed it is closed and removed again.
class TTempFile {
public:
    explicit TTempFile(const std::string& ATarget) : FTarget(ATarget)
    {
        const std::filesystem::path target(ATarget);
        const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
        for (int attempt = 0; attempt < kTempAttempts && FFd < 0; ++attempt) {
            FPath = (folder / Format(".%s.%08x.tmp", target.filename().c_str(), RandomInt(0xFFFFFFFFu))).string();
            FFd = ::open(FPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (FFd < 0 && errno != EEXIST)
                Fail(errno);
        }
        if (FFd < 0)
            Fail(EEXIST);
    }
    ~TTempFile()
    {
        if (FFd >= 0)
            ::close(FFd);
        if (!FCommitted)
            ::unlink(FPath.c_str());
    }
    TTempFile(const TTempFile&) = delete;
    TTempFile& operator=(const TTempFile&) = delete;

    void Write(std::string_view AData)
    {
        while (!AData.empty()) {
            const ssize_t written = ::write(FFd, AData.data(), AData.size());
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                Fail(errno);
            }
            AData.remove_prefix(static_cast<size_t>(written));
        }
    }

    // Makes the file durable under the target's name.
    void Commit()
    {
        if (::fsync(FFd) != 0)
            Fail(errno);
        const int fd = FFd;
        FFd = -1;
        if (::close(fd) != 0)
            Fail(errno);
        if (::rename(FPath.c_str(), FTarget.c_str()) != 0)
            Fail(errno);
        FCommitted = true;
    }

    [[noreturn]] void Fail(int AErrno) const
    {
        throw std::runtime_error(Format("Die Datei \"%s\" konnte nicht geschrieben werden: %s", FTarget.c_str(),
                                        ReasonText(AErrno).c_str()));
    }

private:
    std::string FTarget;
    std::string FPath;
    int FFd = -1;
    bool FCommitted = false;
};

} // namespace

std::string CsvQuote(std::string_view AText)
{
    std::string field = "\"";
    for (const char c : AText) {
        if (c == '"')
            field += '"';
        field += c;
    }
    field += '"';
    return field;
}

void WriteCsvFile(const std::string& AFileName, std::span<const TPortInfo> APorts, char ASeparator)
{
    // A comma separator would clash with a decimal comma.
    const std::string percentSeparator = ASeparator == ',' ? "." : NumberFormat().DecimalSeparator;
    TTempFile file(AFileName);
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
        if (port.History.empty())
            continue;
        // The interface's part of every line, from the IfIndex to the speed.
        const std::string sep(1, ASeparator);
        const std::string fixed = sep + std::to_string(port.IfIndex) + sep + CsvQuote(port.DisplayName()) + sep +
                                  CsvQuote(port.Description()) + sep + CsvQuote(port.IpText()) + sep +
                                  std::to_string(port.SpeedBps) + sep;
        const auto speed = static_cast<double>(port.SpeedBps);
        for (const TTrafficSample& sample : port.History) {
            buffer += FormatDateTimeText(sample.Time);
            buffer += fixed;
            buffer += FormatFixed(sample.InBps, 0);
            buffer += ASeparator;
            buffer += FormatFixed(sample.OutBps, 0);
            buffer += ASeparator;
            if (port.SpeedBps != 0)
                buffer += FormatFixed(sample.InBps / speed * 100.0, 2, percentSeparator);
            buffer += ASeparator;
            if (port.SpeedBps != 0)
                buffer += FormatFixed(sample.OutBps / speed * 100.0, 2, percentSeparator);
            buffer += "\r\n";
            if (buffer.size() >= kFlushSize) {
                file.Write(buffer);
                buffer.clear();
            }
        }
    }
    file.Write(buffer);
    file.Commit();
}

} // namespace Snmp
