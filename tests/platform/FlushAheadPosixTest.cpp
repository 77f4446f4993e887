// Flushes started ahead on a thread of their own, seen through the hook every such flush goes
// through.
#include "platform/FileStream.h"
#include "platform/FlushAhead.h"

#include "DiskFlush_posix.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace morvane {
namespace {

using test::TempDir;

// Stands in for the disk: records each flush (its descriptor and thread), can hold one until it
// is let go, and can fail them all.
class FakeDisk
{
public:
    FakeDisk()
    {
        current_ = this;
        previous_ = posix::FlushDataToDisk;
        posix::FlushDataToDisk = [](int descriptor) { return current_->flush(descriptor); };
    }
    ~FakeDisk()
    {
        Release();
        posix::FlushDataToDisk = previous_;
    }
    FakeDisk(const FakeDisk &) = delete;
    FakeDisk &operator=(const FakeDisk &) = delete;

    void FailWith(int error) { failWith_ = error; }
    void HoldFlushes() { holding_ = true; }
    void Release()
    {
        {
            const std::lock_guard lock(mutex_);
            holding_ = false;
        }
        changed_.notify_all();
    }
    // Waits until that many flushes have begun; false after ten seconds without them.
    bool WaitForFlushes(std::size_t count)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return flushes_.size() >= count; });
    }
    struct Flush
    {
        int descriptor;
        std::thread::id thread;
    };
    std::vector<Flush> Flushes()
    {
        const std::lock_guard lock(mutex_);
        return flushes_;
    }

private:
    int flush(int descriptor)
    {
        std::unique_lock lock(mutex_);
        flushes_.push_back({descriptor, std::this_thread::get_id()});
        changed_.notify_all();
        changed_.wait(lock, [&] { return !holding_; });
        if (failWith_ != 0) {
            errno = failWith_;
            return -1;
        }
        return 0;
    }

    static inline FakeDisk *current_ = nullptr;
    int (*previous_)(int) = nullptr;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Flush> flushes_;
    bool holding_ = false;
    int failWith_ = 0;
};

class FlushAheadTest : public testing::Test
{
protected:
    TempDir dir;
    FileStream file {dir / "out.bin", OpenMode::CreateExclusive};
    FakeDisk disk;
};

TEST_F(FlushAheadTest, FlushesTheFileOnAThreadOfItsOwn)
{
    FlushAhead flushes(file);
    flushes.Request();
    ASSERT_TRUE(disk.WaitForFlushes(1));
    EXPECT_EQ(flushes.Finish(), "");
    const auto done = disk.Flushes();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].descriptor, static_cast<int>(file.NativeHandle()));
    EXPECT_NE(done[0].thread, std::this_thread::get_id());
}

TEST_F(FlushAheadTest, NothingAskedIsNothingFlushed)
{
    FlushAhead flushes(file);
    EXPECT_EQ(flushes.Finish(), "");
    EXPECT_TRUE(disk.Flushes().empty());
}

TEST_F(FlushAheadTest, AsksMadeDuringAFlushComeToOneMore)
{
    disk.HoldFlushes();
    FlushAhead flushes(file);
    flushes.Request();
    ASSERT_TRUE(disk.WaitForFlushes(1));
    for (int i = 0; i < 5; ++i)
        flushes.Request();
    disk.Release();
    ASSERT_TRUE(disk.WaitForFlushes(2));
    EXPECT_EQ(flushes.Finish(), "");
    EXPECT_EQ(disk.Flushes().size(), 2u);
}

TEST_F(FlushAheadTest, FinishWaitsForTheFlushUnderWayAndTheOneAskedForAfter)
{
    disk.HoldFlushes();
    FlushAhead flushes(file);
    flushes.Request();
    ASSERT_TRUE(disk.WaitForFlushes(1));
    flushes.Request();
    std::atomic<bool> released {false};
    std::thread letGo([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        released = true;
        disk.Release();
    });
    EXPECT_EQ(flushes.Finish(), "");
    EXPECT_TRUE(released);
    EXPECT_EQ(disk.Flushes().size(), 2u);
    letGo.join();
}

// The failure may have been the file's only report of lost data: the final flush of the same file
// can then succeed, so it must be told by Finish.
TEST_F(FlushAheadTest, AFailedFlushIsToldByFinish)
{
    disk.FailWith(EIO);
    FlushAhead flushes(file);
    flushes.Request();
    ASSERT_TRUE(disk.WaitForFlushes(1));
    EXPECT_EQ(flushes.Finish(), FileStream::ErrorText(EIO));
    // Asked after the end: nothing more is flushed.
    flushes.Request();
    EXPECT_EQ(disk.Flushes().size(), 1u);
}

} // namespace
} // namespace morvane
