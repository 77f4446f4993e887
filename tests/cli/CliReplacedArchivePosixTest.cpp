// A header edit whose archive a build replaces between opening it and locking it. strace holds
// the edit at its lock for as long as the test needs to replace the file, as a loaded machine
// may hold it between two system calls.
#include "CliFiles.h"
#include "TestFiles.h"

#include "archive/ArchiveCommands.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace morvane {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

constexpr const char *kStrace = "/usr/bin/strace";

// Starts the program with its standard error going to errPath. Under strace LeakSanitizer
// cannot stop the program's threads to look for leaks, so a sanitized program is told not to.
pid_t spawnTraced(const std::vector<std::string> &args, const std::string &errPath)
{
    std::vector<char *> argv;
    for (const std::string &arg : args)
        argv.push_back(const_cast<char *>(arg.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> variables;
    for (char **variable = environ; *variable != nullptr; ++variable)
        if (!std::string_view(*variable).starts_with("ASAN_OPTIONS="))
            variables.emplace_back(*variable);
    const char *asan = std::getenv("ASAN_OPTIONS");
    variables.push_back(std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":detect_leaks=0");
    std::vector<char *> envp;
    for (std::string &variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
}

// The processes that the process started, as the kernel lists them.
std::vector<pid_t> childrenOf(pid_t pid)
{
    std::ifstream list("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    std::vector<pid_t> children;
    for (pid_t child = 0; list >> child;)
        children.push_back(child);
    return children;
}

// Whether the process has the file open for writing.
bool holdsForWriting(pid_t pid, const fs::path &file)
{
    std::error_code error;
    const fs::path fds = "/proc/" + std::to_string(pid) + "/fd";
    for (const auto &fd : fs::directory_iterator(fds, error)) {
        if (fs::read_symlink(fd.path(), error) != file)
            continue;
        std::ifstream info("/proc/" + std::to_string(pid) + "/fdinfo/" + fd.path().filename().string());
        for (std::string word; info >> word;) {
            if (word != "flags:")
                continue;
            unsigned long flags = 0;
            info >> std::oct >> flags;
            if ((flags & O_ACCMODE) != O_RDONLY)
                return true;
        }
    }
    return false;
}

TEST(CliReplacedArchive, AHeaderEditLandsInTheFileAtTheName)
{
    if (::access(kStrace, X_OK) != 0)
        GTEST_SKIP() << kStrace << " is not installed: it holds the edit between opening and locking";
    TempDir dir;
    WriteFile(dir / "A.BIN", "12345");
    WriteFile(dir / "list.txt", "A.BIN\r\n");
    const fs::path archive = dir.Path() / "list.POD";
    ASSERT_EQ(test::Cli({"build", dir / "list.txt", "--description", "old"}).exitCode, 0);
    ASSERT_EQ(
        test::Cli({"build", dir / "list.txt", "-o", dir / "new.POD", "--description", "rebuilt"}).exitCode,
        0);

    // Every lock the edit takes waits a second first.
    const pid_t tracer = spawnTraced({kStrace, "-f", "-qq", "-o", "/dev/null", "-e", "trace=flock", "-e",
                                      "inject=flock:delay_enter=1000000", MORVANE_CLI, "header",
                                      archive.string(), "--description", "edited"},
                                     dir / "err");
    ASSERT_GT(tracer, 0);
    // The edit has the archive open for writing, and waits to lock it: the build's new archive
    // takes the name now.
    bool held = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!held && std::chrono::steady_clock::now() < deadline) {
        for (const pid_t child : childrenOf(tracer))
            held = held || holdsForWriting(child, archive);
        if (!held)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(held) << "the edit never opened the archive";
    fs::rename(dir.Path() / "new.POD", archive);
    int status = 0;
    ASSERT_EQ(::waitpid(tracer, &status, 0), tracer);
    ASSERT_TRUE(WIFEXITED(status));

    // The edit found the name taken by another file, and edited that one.
    EXPECT_EQ(WEXITSTATUS(status), 0) << ReadFile(dir / "err");
    EXPECT_EQ(ReadArchiveHeader(archive.string()).description, "edited");
}

} // namespace
} // namespace morvane
