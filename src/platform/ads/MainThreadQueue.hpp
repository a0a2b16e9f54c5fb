#pragma once
#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

namespace ll {

// Hands work from an ad service's own thread to the game's main thread. Any thread may post; only
// the main thread drains, so the game's handlers never run concurrently with the frame.
class MainThreadQueue {
  public:
    using Job = std::function<void()>;
    // `wake` is called on the posting thread when the queue goes from empty to holding work; the
    // game uses it to schedule a drain before the next frame's hooks. Set before any thread posts.
    explicit MainThreadQueue(std::function<void()> wake = {}) : wake_(std::move(wake)) {}
    MainThreadQueue(const MainThreadQueue&) = delete;
    MainThreadQueue& operator=(const MainThreadQueue&) = delete;

    void post(Job job);
    // Runs, in posting order, every job posted before the call; jobs posted meanwhile wait for the
    // next drain. Returns how many ran.
    size_t drain();
    size_t pending() const;

  private:
    mutable std::mutex mutex_;
    std::vector<Job> jobs_;
    bool wakePending_ = false;
    const std::function<void()> wake_;
};

}  // namespace ll
