/*
 * Collects jobs under a mutex and runs them in batches on the draining thread, with one wake call
 * per batch.
 */
#include "platform/ads/MainThreadQueue.hpp"

namespace ll {

void MainThreadQueue::post(Job job) {
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        jobs_.push_back(std::move(job));
        wake = !wakePending_;
        wakePending_ = true;
    }
    // Outside the lock: the waker may take locks of its own.
    if (wake && wake_) wake_();
}

size_t MainThreadQueue::drain() {
    std::vector<Job> jobs;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Taking the whole batch lets the jobs run without the lock, so a job may itself call
        // post().
        jobs.swap(jobs_);
        wakePending_ = false;
    }
    for (auto& j : jobs) j();
    return jobs.size();
}

size_t MainThreadQueue::pending() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return jobs_.size();
}

}  // namespace ll
