#include "exporter/secret_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sys/stat.h>

namespace Exporter {

namespace {

std::string ErrnoText(int AErrno)
{
    switch (AErrno) {
    case ENOENT: return "Datei nicht gefunden";
    case EACCES: return "keine Leseberechtigung";
    case EISDIR: return "ist ein Ordner";
    default: return std::strerror(AErrno);
    }
}

} // namespace

TSecretFile ReadSecretFile(const std::string& APath)
{
    struct stat info {};
    if (::stat(APath.c_str(), &info) != 0)
        throw ESecretFileError("Geheimnisdatei " + APath + " kann nicht gelesen werden: " + ErrnoText(errno));
    if (S_ISDIR(info.st_mode))
        throw ESecretFileError("Geheimnisdatei " + APath + " kann nicht gelesen werden: " + ErrnoText(EISDIR));
    std::ifstream file(APath, std::ios::binary);
    if (!file)
        throw ESecretFileError("Geheimnisdatei " + APath + " kann nicht gelesen werden: " + ErrnoText(errno));
    TSecretFile secret;
    std::getline(file, secret.Value);
    if (!secret.Value.empty() && secret.Value.back() == '\r')
        secret.Value.pop_back();
    if (secret.Value.empty())
        throw ESecretFileError("Geheimnisdatei " + APath + " ist leer (das Geheimnis steht in der ersten Zeile)");
    secret.ReadableByOthers = (info.st_mode & (S_IRGRP | S_IROTH)) != 0;
    return secret;
}

} // namespace Exporter
