/*
 * Maps a system error number to a short German reason why a file or folder could not be written or
 * made, with a generic text for all other numbers.
 */
#include "util/file_error_text.h"

#include "util/text_format.h"

#include <cerrno>
#include <cstring>

namespace Util {

std::string FileErrorText(int AErrno)
{
    // ENOENT is worded as a missing folder, as these texts describe writing or making files;
    // EACCES and EPERM share one text.
    switch (AErrno) {
    case ENOENT: return "Ordner nicht gefunden";
    case EACCES:
    case EPERM: return "Zugriff verweigert";
    case ENOSPC: return "Kein Speicherplatz mehr auf dem Datenträger";
    case EDQUOT: return "Speicherkontingent überschritten";
    case EROFS: return "Das Dateisystem ist schreibgeschützt";
    case EISDIR: return "Der Name bezeichnet einen Ordner";
    case ENXIO: return "Der Name bezeichnet keine normale Datei (Gerät, FIFO oder Socket)";
    case ENOTDIR: return "Ein Teil des Pfades ist kein Ordner";
    case ENAMETOOLONG: return "Der Dateiname ist zu lang";
    case EFBIG: return "Die Datei ist zu groß";
    case EIO: return "Ein-/Ausgabefehler";
    // Any other number shows both the raw number and strerror's text.
    default: return Util::Format("Systemfehler %d (%s)", AErrno, std::strerror(AErrno));
    }
}

} // namespace Util
