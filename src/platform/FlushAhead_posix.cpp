#include "platform/FlushAhead.h"

#include "DiskFlush_posix.h"
#include "platform/FileStream.h"

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace morvane {

struct FlushAhead::State
{
    int descriptor = -1;
    std::mutex mutex;
    std::condition_variable asked;
    bool requested = false;
    bool stopping = false;
    int firstError = 0;
    // Started at the first request, so that a small file costs no thread.
    std::thread flusher;

    void Run()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            asked.wait(lock, [&] { return requested || stopping; });
            if (!requested)
                return;
            requested = false;
            lock.unlock();
            const int result = posix::FlushDataToDisk(descriptor);
            const int error = errno;
            lock.lock();
            if (result != 0 && firstError == 0)
                firstError = error;
        }
    }
};

FlushAhead::FlushAhead(const FileStream &file)
    : state_(std::make_unique<State>())
{
    state_->descriptor = static_cast<int>(file.NativeHandle());
}

FlushAhead::~FlushAhead()
{
    // The file is given up: a flush asked for and not begun is of no use any more.
    {
        const std::lock_guard lock(state_->mutex);
        state_->requested = false;
    }
    Finish();
}

void FlushAhead::Request()
{
    State &state = *state_;
    {
        const std::lock_guard lock(state.mutex);
        if (state.stopping)
            return;
        state.requested = true;
    }
    if (!state.flusher.joinable()) {
        try {
            state.flusher = std::thread([&state] { state.Run(); });
        } catch (const std::system_error &) {
            // No thread to spare: the final flush does all the work, as without this.
            const std::lock_guard lock(state.mutex);
            state.requested = false;
            state.stopping = true;
            return;
        }
    }
    state.asked.notify_one();
}

std::string FlushAhead::Finish()
{
    State &state = *state_;
    {
        const std::lock_guard lock(state.mutex);
        state.stopping = true;
    }
    state.asked.notify_one();
    if (state.flusher.joinable())
        state.flusher.join();
    return state.firstError == 0 ? std::string() : FileStream::ErrorText(state.firstError);
}

} // namespace morvane
