// The hand-off of the mobile service's events to the main thread. Built into the main test
// binary and, alone, into tsan_queue_test under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/ads/AdEventThread.hpp"
#include "platform/ads/MainThreadQueue.hpp"

namespace ll {
namespace {

TEST(AdHandOff, EventsRaisedOnTheServiceThreadRunOnTheMainThreadInOrder) {
    const auto mainThread = std::this_thread::get_id();
    std::atomic<int> wakes{0};
    MainThreadQueue queue([&] { wakes.fetch_add(1); });
    AdEventThread service;

    // What a handler changes: plain main-thread state, no locks of its own.
    std::vector<std::string> seen;
    int wrongThread = 0;
    std::atomic<int> raisedOffMain{0};
    const int kEvents = 2000;
    for (int i = 0; i < kEvents; ++i) {
        std::string message = "event " + std::to_string(i);
        service.run([&, message] {
            if (std::this_thread::get_id() != mainThread) raisedOffMain.fetch_add(1);
            queue.post([&, message] {
                if (std::this_thread::get_id() != mainThread) ++wrongThread;
                seen.push_back(message);
            });
        });
        // Drain now and then while the service keeps raising, as frames do.
        if (i % 97 == 0) queue.drain();
    }
    service.waitIdle();
    queue.drain();

    EXPECT_EQ(raisedOffMain.load(), kEvents);
    EXPECT_EQ(wrongThread, 0);
    ASSERT_EQ(seen.size(), size_t(kEvents));
    for (int i = 0; i < kEvents; ++i) ASSERT_EQ(seen[size_t(i)], "event " + std::to_string(i));
    // One wake per batch, never more than one per job.
    EXPECT_GE(wakes.load(), 1);
    EXPECT_LE(wakes.load(), kEvents);
    EXPECT_EQ(queue.pending(), 0u);
}

TEST(AdHandOff, AJobPostedWhileDrainingWaitsForTheNextDrainAndWakesAgain) {
    int wakes = 0;
    MainThreadQueue queue([&] { ++wakes; });
    int ran = 0;
    queue.post([&] {
        ++ran;
        queue.post([&] { ++ran; });
    });
    EXPECT_EQ(wakes, 1);
    EXPECT_EQ(queue.drain(), 1u);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(wakes, 2);
    EXPECT_EQ(queue.drain(), 1u);
    EXPECT_EQ(ran, 2);
}

TEST(AdHandOff, StoppingTheServiceRaisesWhatWasHandedOverFirst) {
    std::atomic<int> raised{0};
    {
        AdEventThread service;
        for (int i = 0; i < 100; ++i) service.run([&] { raised.fetch_add(1); });
    }
    EXPECT_EQ(raised.load(), 100);
}

}  // namespace
}  // namespace ll
