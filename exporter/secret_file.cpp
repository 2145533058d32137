/*
 * Reads a secret's first line through Util::ReadSecretFile, rewraps that function's failure with
 * the path in German, refuses an empty line, and notes whether group or others may read the file.
 */
#include "exporter/secret_file.h"

#include "util/secret_file.h"

#include <sys/stat.h>

namespace Exporter {

TSecretFile ReadSecretFile(const std::string& APath)
{
    TSecretFile secret;
    try {
        secret.Value = Util::ReadSecretFile(APath);
    } catch (const Util::ESecretFileError& e) {
        throw ESecretFileError("Geheimnisdatei " + APath + " kann nicht gelesen werden: " + e.Reason);
    }
    if (secret.Value.empty())
        throw ESecretFileError("Geheimnisdatei " + APath + " ist leer (das Geheimnis steht in der ersten Zeile)");
    struct stat info {};
    secret.ReadableByOthers = ::stat(APath.c_str(), &info) == 0 && (info.st_mode & (S_IRGRP | S_IROTH)) != 0;
    return secret;
}

} // namespace Exporter
