#pragma once
#include <coroutine>
#include <exception>
#include <utility>

namespace ll {

// A routine is a C++20 coroutine that a component starts and the runtime resumes.
//   Routine Countdown() { text = "3"; co_await WaitSeconds{1}; ... }
// Waits run in game time, so they stand still while the time scale is 0.
class Routine {
  public:
    enum class Wait { None, Seconds, NextFrame, EndOfFrame };
    struct promise_type {
        Wait wait = Wait::None;
        double seconds = 0;
        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    using HandleType = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(HandleType h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (h_) h_.destroy();
    }
    HandleType release() { return std::exchange(h_, {}); }

  private:
    HandleType h_;
};

template <Routine::Wait W>
struct RoutineWait {
    double seconds = 0;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::HandleType h) const noexcept {
        h.promise().wait = W;
        h.promise().seconds = seconds;
    }
    void await_resume() const noexcept {}
};

// co_await WaitSeconds{1.0}: resumes once that much game time has passed.
struct WaitSeconds : RoutineWait<Routine::Wait::Seconds> {
    explicit WaitSeconds(double s) { seconds = s; }
};
// co_await NextFrame{}: resumes in the next frame, after its frame hooks.
struct NextFrame : RoutineWait<Routine::Wait::NextFrame> {};
// co_await EndOfFrame{}: resumes at the end of this frame, after drawing.
struct EndOfFrame : RoutineWait<Routine::Wait::EndOfFrame> {};

}  // namespace ll
