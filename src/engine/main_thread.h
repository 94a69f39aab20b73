#pragma once
// The main-thread queue: work handed to the frame loop from anywhere. Outside clients (game
// services, downloads, saved games, ads) finish on their own threads or later in time; they post
// their completions here and the engine runs them at the top of the next step, before input.
#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

namespace eng {

class MainThreadQueue {
  public:
    MainThreadQueue() = default;
    MainThreadQueue(const MainThreadQueue&) = delete;
    MainThreadQueue& operator=(const MainThreadQueue&) = delete;

    // Any thread. Runs on the main thread in the next drain, after everything posted before it.
    void post(std::function<void()> fn);
    // Main thread. Runs what was posted before the call; what those calls post waits for the
    // next drain, so a completion that asks again cannot spin a frame forever.
    void drain();
    bool has_pending() const;

    // Called from the posting thread when the queue stops being empty, so a frame loop asleep
    // waiting for events wakes. Clear it before whatever it calls goes away.
    void set_wake(std::function<void()> wake);

  private:
    std::mutex mutex_;
    std::vector<std::function<void()>> pending_;
    std::atomic<bool> any_{false};  // lets an idle frame skip the lock
    std::function<void()> wake_;
};

}  // namespace eng
