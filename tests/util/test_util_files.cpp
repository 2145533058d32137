// Files the program writes and the secrets it reads: where they land, and what is refused.
#include "tests/support/process.h"
#include "util/atomic_file.h"
#include "util/secret_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <system_error>
#include <unistd.h>

using TestSupport::ReadTextFile;
using TestSupport::TTempDir;
using TestSupport::WriteTextFile;

namespace {

// A socket file bound in the folder; it stays as long as the returned descriptor is open.
int BindSocket(const std::string& APath)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // At most sun_path's size minus one byte is copied, so the zeroed address keeps a terminating
    // zero byte.
    APath.copy(address.sun_path, sizeof(address.sun_path) - 1);
    // bind creates the socket file at the path.
    EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0) << APath;
    return fd;
}

} // namespace

TEST(AtomicFileTarget, WritesThroughSymbolicLinksKeepingTheLinksAndTheTargetsMode)
{
    TTempDir dir;
    std::filesystem::create_directory(dir.File("real"));
    WriteTextFile(dir.File("real/data.ini"), "alt\n");
    ::chmod(dir.File("real/data.ini").c_str(), 0640);
    // A relative link to an absolute link to the file.
    std::filesystem::create_symlink(dir.File("real/data.ini"), dir.File("absolute"));
    // The chain is relative, then absolute, then real/data.ini, so a write through "relative" must
    // follow both links.
    std::filesystem::create_symlink("absolute", dir.File("relative"));

    // Traces: asking for 0666 on the 0640 file leaves 0640, and asking for 0600 then narrows it to
    // 0600; in both cases the file keeps only the bits that both modes grant.
    for (const auto& [permissions, expected] : {std::pair<mode_t, mode_t>{0666, 0640}, {0600, 0600}}) {
        Util::WriteFileAtomically(dir.File("relative"), "neu\n", Util::TAtomicFile::TMode::Replace, permissions);
        // The links themselves stay links; only the file at the end of the chain is replaced.
        EXPECT_TRUE(std::filesystem::is_symlink(dir.File("relative")));
        EXPECT_TRUE(std::filesystem::is_symlink(dir.File("absolute")));
        EXPECT_EQ(ReadTextFile(dir.File("real/data.ini")), "neu\n");
        EXPECT_EQ(TestSupport::FileMode(dir.File("real/data.ini")), expected) << "never wider than the writer allows";
    }
    // A link whose target does not exist yet creates the target.
    std::filesystem::create_symlink(dir.File("real/new.csv"), dir.File("dangling"));
    Util::WriteFileAtomically(dir.File("dangling"), "x");
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("dangling")));
    EXPECT_EQ(ReadTextFile(dir.File("real/new.csv")), "x");
    // The folder holds only data.ini and new.csv, so no temporary file is left beside the targets.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.File("real")), {}), 2) << "no temporary left";
}

TEST(AtomicFileTarget, ATargetThatIsNoRegularFileIsRefusedBeforeAnythingIsWritten)
{
    TTempDir dir;
    std::filesystem::create_directory(dir.File("folder"));
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
    // The descriptor stays open until after the loop, so the socket file exists for its case.
    const int socket = BindSocket(dir.File("socket"));
    std::filesystem::create_symlink(dir.File("fifo"), dir.File("link-to-fifo"));
    struct Case {
        std::string Name;
        int Error;
    };
    // A folder fails with EISDIR; any other target that is not a regular file, even one reached
    // through a link, fails with ENXIO.
    std::vector<Case> cases = {{"folder", EISDIR}, {"fifo", ENXIO}, {"socket", ENXIO}, {"link-to-fifo", ENXIO}};
    // A device node of our own (never one under /dev); only root may make one.
    if (::mknod(dir.File("device").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0)
        cases.push_back({"device", ENXIO});
    for (const Case& c : cases) {
        try {
            // Constructing the file object alone must throw, before anything could be written.
            Util::TAtomicFile file(dir.File(c.Name));
            ADD_FAILURE() << c.Name << " was accepted";
        } catch (const std::system_error& e) {
            EXPECT_EQ(e.code().value(), c.Error) << c.Name;
        }
    }
    ::close(socket);
    struct stat info {};
    EXPECT_EQ(::lstat(dir.File("fifo").c_str(), &info), 0);
    // A refused target is left as it was, not replaced by a regular file.
    EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "the FIFO is still a FIFO";
    // The device case is appended last, and only if mknod succeeded, so its check runs only then.
    if (cases.back().Name == "device") {
        EXPECT_EQ(::lstat(dir.File("device").c_str(), &info), 0);
        EXPECT_TRUE(S_ISCHR(info.st_mode)) << "the device node is still a device node";
    }
}

TEST(SecretFile, OnlyTheFirstLineOfARegularFileOfAtMost4KiB)
{
    TTempDir dir;
    struct Case {
        std::string Content;
        std::string Expected;
    };
    // Traces: the line ends at \n or at \r\n; a file without a line end yields all its text; a
    // first line of exactly 4096 bytes is still accepted.
    const Case cases[] = {
        {"geheim\n", "geheim"},
        {"geheim\r\nzweite Zeile\n", "geheim"},
        {"ohne Zeilenende", "ohne Zeilenende"},
        {std::string(4096, 'a') + "\nrest", std::string(4096, 'a')},
    };
    for (const Case& c : cases) {
        WriteTextFile(dir.File("secret"), c.Content);
        EXPECT_EQ(Util::ReadSecretFile(dir.File("secret")).Value, c.Expected) << c.Content.size();
    }
}

TEST(SecretFile, TellsWhetherGroupOrOthersMayRead)
{
    TTempDir dir;
    WriteTextFile(dir.File("secret"), "geheim\n");
    // Only the group and other read bits count: 0600 and 0400 are private, 0640 lets the group
    // read and 0604 lets others read.
    for (const auto& [mode, readable] : {std::pair<mode_t, bool>{0600, false}, {0400, false}, {0640, true}, {0604, true}}) {
        ::chmod(dir.File("secret").c_str(), mode);
        EXPECT_EQ(Util::ReadSecretFile(dir.File("secret")).ReadableByOthers, readable) << std::oct << mode;
    }
}

TEST(SecretFile, WhatCannotBeASecretFileIsRefusedNamingTheFile)
{
    TTempDir dir;
    std::filesystem::create_directory(dir.File("folder"));
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
    WriteTextFile(dir.File("long"), std::string(5000, 'x'));
    WriteTextFile(dir.File("empty"), "");
    WriteTextFile(dir.File("blank-line"), "\r\nzweite Zeile\n");
    using TKind = Util::ESecretFileError::TKind;
    struct Case {
        std::string Path;
        TKind Kind;
        const char* Reason;
    };
    // Each message is the path, ": " and the reason; a missing file, a folder, a FIFO, a device
    // and a 5000-byte line without an end are Unreadable, while an empty file or a first line
    // holding only \r\n is Empty.
    const Case cases[] = {
        {dir.File("fehlt"), TKind::Unreadable, "Datei nicht gefunden"},
        {dir.File("folder"), TKind::Unreadable, "keine normale Datei"},
        {dir.File("fifo"), TKind::Unreadable, "keine normale Datei"},
        {"/dev/zero", TKind::Unreadable, "keine normale Datei"},
        {dir.File("long"), TKind::Unreadable, "die erste Zeile ist länger als 4 KiB"},
        {dir.File("empty"), TKind::Empty, "die erste Zeile ist leer"},
        {dir.File("blank-line"), TKind::Empty, "die erste Zeile ist leer"},
    };
    for (const Case& c : cases) {
        try {
            Util::ReadSecretFile(c.Path);
            ADD_FAILURE() << c.Path << " was read";
        } catch (const Util::ESecretFileError& e) {
            EXPECT_EQ(std::string(e.what()), c.Path + ": " + c.Reason);
            EXPECT_EQ(e.Kind, c.Kind) << c.Path;
        }
    }
}
