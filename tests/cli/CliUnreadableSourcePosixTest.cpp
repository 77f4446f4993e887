// A source the disk cannot read, made real: a FUSE file system served by the test fails every read
// that touches a range of its one file with EIO, as a failing disk does. Where FUSE cannot be
// mounted (no /dev/fuse, no right to mount), the test says so and is skipped.
#include "CaseName.h"
#include "CliFiles.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <sys/mount.h>

#ifdef MORVANE_HAVE_FUSE3
#define FUSE_USE_VERSION 31
#include <fuse.h>
#endif

namespace morvane {
namespace {

namespace fs = std::filesystem;
using test::PrintTo;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

#ifdef MORVANE_HAVE_FUSE3

// The one file of the file system, /SOURCE.BIN: its size and the bytes that cannot be read.
struct FaultyFile
{
    std::uint64_t size = 0;
    std::uint64_t faultBegin = 0;
    std::uint64_t faultEnd = 0;
    std::string bytes;
};

FaultyFile &served()
{
    return *static_cast<FaultyFile *>(fuse_get_context()->private_data);
}

int getAttributes(const char *path, struct stat *st, fuse_file_info *)
{
    std::memset(st, 0, sizeof *st);
    if (std::strcmp(path, "/") == 0) {
        st->st_mode = S_IFDIR | 0755;
        st->st_nlink = 2;
        return 0;
    }
    if (std::strcmp(path, "/SOURCE.BIN") != 0)
        return -ENOENT;
    st->st_mode = S_IFREG | 0444;
    st->st_nlink = 1;
    st->st_size = static_cast<off_t>(served().size);
    return 0;
}

int readFolder(const char *path, void *buffer, fuse_fill_dir_t fill, off_t, fuse_file_info *,
               fuse_readdir_flags)
{
    if (std::strcmp(path, "/") != 0)
        return -ENOENT;
    fill(buffer, ".", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    fill(buffer, "..", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    fill(buffer, "SOURCE.BIN", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    return 0;
}

int openFile(const char *path, fuse_file_info *info)
{
    if (std::strcmp(path, "/SOURCE.BIN") != 0)
        return -ENOENT;
    return (info->flags & O_ACCMODE) == O_RDONLY ? 0 : -EACCES;
}

// A read that touches the unreadable range fails whole, as a disk's read of a bad block does.
int readFile(const char *, char *buffer, std::size_t size, off_t offset, fuse_file_info *)
{
    const FaultyFile &file = served();
    const auto at = static_cast<std::uint64_t>(offset);
    if (at >= file.size)
        return 0;
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(size, file.size - at));
    if (at < file.faultEnd && at + n > file.faultBegin)
        return -EIO;
    std::memcpy(buffer, file.bytes.data() + at, n);
    return static_cast<int>(n);
}

// Serves the file system at mountPoint on a thread of its own for the object's life.
class FaultyFileSystem
{
public:
    FaultyFileSystem(const std::string &mountPoint, FaultyFile file)
        : mountPoint_(mountPoint)
        , file_(std::move(file))
    {
        fuse_operations operations {};
        operations.getattr = getAttributes;
        operations.readdir = readFolder;
        operations.open = openFile;
        operations.read = readFile;
        char name[] = "morvane-test";
        char *argv[] = {name, nullptr};
        fuse_args args = FUSE_ARGS_INIT(1, argv);
        fuse_ = fuse_new(&args, &operations, sizeof operations, &file_);
        fuse_opt_free_args(&args);
        if (fuse_ == nullptr) {
            failure_ = "fuse_new failed";
            return;
        }
        if (fuse_mount(fuse_, mountPoint.c_str()) != 0) {
            failure_ = "cannot mount a FUSE file system at " + mountPoint
                + " (no /dev/fuse, or no right to mount here)";
            fuse_destroy(fuse_);
            fuse_ = nullptr;
            return;
        }
        serving_ = std::thread([this] { fuse_loop(fuse_); });
    }

    ~FaultyFileSystem()
    {
        if (fuse_ == nullptr)
            return;
        // Unmounted from here, the file system's connection ends and the loop's next read of it
        // tells so; its descriptor is closed only once the loop has returned. Where this process
        // may not unmount it (mounted through fusermount3), the loop is told to stop instead.
        if (::umount2(mountPoint_.c_str(), MNT_DETACH) != 0) {
            fuse_exit(fuse_);
            fuse_unmount(fuse_);
        }
        serving_.join();
        fuse_unmount(fuse_);
        fuse_destroy(fuse_);
    }

    FaultyFileSystem(const FaultyFileSystem &) = delete;
    FaultyFileSystem &operator=(const FaultyFileSystem &) = delete;

    // Why it is not mounted; empty when it is.
    const std::string &Failure() const { return failure_; }

private:
    std::string mountPoint_;
    FaultyFile file_;
    fuse *fuse_ = nullptr;
    std::thread serving_;
    std::string failure_;
};

#endif

struct UnreadableCase
{
    const char *name;
    std::uint64_t size;
    std::uint64_t faultBegin;
};

void PrintTo(const UnreadableCase &c, std::ostream *os)
{
    *os << c.name;
}

class CliUnreadableSource : public testing::TestWithParam<UnreadableCase>
{
};

// The build fails saying that the source cannot be read and why, not that it changed while it was
// copied, and leaves the previous archive.
TEST_P(CliUnreadableSource, IsAReadErrorWithItsCause)
{
#ifndef MORVANE_HAVE_FUSE3
    GTEST_SKIP() << "built without libfuse3, which serves the failing file system";
#else
    const UnreadableCase &c = GetParam();
    TempDir dir;
    fs::create_directories(dir.Path() / "mnt");
    FaultyFile file {c.size, c.faultBegin, c.faultBegin + 4096, test::PatternBytes(c.size)};
    FaultyFileSystem mounted(dir / "mnt", std::move(file));
    if (!mounted.Failure().empty())
        GTEST_SKIP() << mounted.Failure();
    WriteFile(dir / "A.BIN", "first");
    WriteFile(dir / "list.txt", "A.BIN\r\nmnt\\SOURCE.BIN\r\n");
    WriteFile(dir / "list.POD", "the previous archive");

    const auto built = test::Cli({"build", dir / "list.txt"});
    EXPECT_EQ(built.exitCode, 1);
    EXPECT_NE(built.err.find("cannot read " + dir / "mnt/SOURCE.BIN" + ": input/output error"),
              std::string::npos)
        << built.err;
    EXPECT_EQ(built.err.find("changed while it was copied"), std::string::npos) << built.err;
    EXPECT_EQ(ReadFile(dir / "list.POD"), "the previous archive");
#endif
}

INSTANTIATE_TEST_SUITE_P(Sources, CliUnreadableSource,
                         testing::Values(
                             // Copied through a mapping, where the kernel reports the fault as EFAULT.
                             UnreadableCase {"Mapped", 4 << 20, 2 << 20},
                             UnreadableCase {"MappedInALaterWindow", 9 << 20, 6 << 20},
                             // Copied with plain reads.
                             UnreadableCase {"Read", 200 << 10, 100 << 10},
                             UnreadableCase {"SmallRead", 20 << 10, 8 << 10}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace morvane
