#include "platform/ads/AdEventThread.hpp"

namespace ll {

// The thread starts with the first event: most runs raise none, and a thread to start and to
// join at the exit is time the start-up and the exit would wait for on a busy machine.
AdEventThread::AdEventThread() = default;

AdEventThread::~AdEventThread() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void AdEventThread::run(std::function<void()> task) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        tasks_.push_back(std::move(task));
        // Started under the lock, which the thread takes before it runs anything: it reads
        // thread_ only once the assignment is done.
        if (!thread_.joinable()) thread_ = std::thread([this] { loop(); });
    }
    wake_.notify_one();
}

void AdEventThread::waitIdle() {
    if (onThisThread()) return;  // a task waiting for itself would never return
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return tasks_.empty() && !busy_; });
}

void AdEventThread::loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || !tasks_.empty(); });
        if (tasks_.empty()) return;  // stopping, and nothing left to raise
        auto task = std::move(tasks_.front());
        tasks_.pop_front();
        busy_ = true;
        lock.unlock();
        task();
        task = nullptr;  // its captures go before the idle report
        lock.lock();
        busy_ = false;
        if (tasks_.empty()) idle_.notify_all();
    }
}

}  // namespace ll
