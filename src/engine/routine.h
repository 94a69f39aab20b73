#pragma once
// Timed routines as C++20 coroutines.
//
//   Routine Flash(NodeRef n) {
//       co_await eng::wait(0.45f);   // seconds; 0 resumes on the next frame
//       co_await start_routine("Other", Other());  // waits until Other has finished
//   }
//
// Routines resume only inside Scheduler::step, on the frame loop's thread. A routine's first step
// runs at once, inside start(), which hands back a RoutineHandle. Stopping a routine (by handle, by
// name, or with its owner) destroys its frame (and its locals) at once; a routine that stops
// itself is destroyed when it next suspends.
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
#include "engine/portable.h"

namespace eng {

class Scheduler;
class Behaviour;

class Routine {
  public:
    struct promise_type {
        Scheduler* scheduler = nullptr;
        std::uint64_t id = 0;
        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    using Coroutine = std::coroutine_handle<promise_type>;

    Routine() = default;
    Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = {}; }
    Routine& operator=(Routine&& o) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    Coroutine release() {
        Coroutine h = h_;
        h_ = {};
        return h;
    }

  private:
    explicit Routine(Coroutine h) : h_(h) {}
    Coroutine h_{};
};

// A started routine. Awaiting it suspends until it has finished, or the next frame after it was
// stopped. Awaiting one that has already finished still resumes on the next frame, never in the
// same one: whatever the frame destroyed (a placed piece, say) is gone by the time the waiter goes
// on. Ids are never reused and the handle knows whether its scheduler still lives, so a handle
// kept past its routine, its owner or its engine just reports that nothing runs.
class RoutineHandle {
  public:
    RoutineHandle() = default;
    bool running() const;
    // Stops this routine alone, as stopping by name would; nothing when it no longer runs.
    void stop() const;
    std::uint64_t id() const { return id_; }

    bool await_ready() const { return false; }
    void await_suspend(Routine::Coroutine waiter) const;
    void await_resume() const {}

  private:
    friend class Scheduler;
    RoutineHandle(Scheduler* s, std::weak_ptr<const void> alive, std::uint64_t id)
        : scheduler_(s), alive_(std::move(alive)), id_(id) {}
    Scheduler* scheduler() const { return alive_.expired() ? nullptr : scheduler_; }

    Scheduler* scheduler_ = nullptr;
    std::weak_ptr<const void> alive_;  // expires with the scheduler
    std::uint64_t id_ = 0;
};

struct WaitSeconds {
    double seconds;
    bool await_ready() const { return false; }
    void await_suspend(Routine::Coroutine h) const;
    void await_resume() const {}
};

inline WaitSeconds wait(double seconds) {
    return WaitSeconds{seconds};
}

class Scheduler {
  public:
    Scheduler();
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // Runs the routine's first step now. `owner` may be null for engine-level routines.
    RoutineHandle start(Behaviour* owner, std::string_view name, Routine routine);
    // Stops every routine of that owner and name (owner null: of any owner). Game code that
    // means one particular routine stops its handle instead.
    int stop(const Behaviour* owner, std::string_view name);
    void stop_all(const Behaviour* owner);

    // One frame: advance the clock, then resume what is due. The engine splits the two so that
    // everything in a frame (input handlers included) sees the same frame number and time.
    void step(double dt) {
        advance_clock(dt);
        resume_due();
    }
    void advance_clock(double dt);
    void resume_due();
    double now() const { return now_; }
    std::uint64_t frame() const { return frame_; }
    // For tests and diagnostics; game decisions ask the handles of the routines they mean.
    int running_count() const;
    int running_count(std::string_view name) const;
    // Seconds until the earliest timed wake-up (0 if any routine waits for the next frame,
    // a negative number if nothing is scheduled). Lets the desktop loop sleep while idle.
    double next_wake_in() const;

  private:
    friend class RoutineHandle;
    friend struct WaitSeconds;
    struct Entry {
        std::uint64_t id = 0;
        const Behaviour* owner = nullptr;
        std::string name;
        Routine::Coroutine handle{};
        double wake_at = 0;
        std::uint64_t not_before_frame = 0;
        std::uint64_t waiting_on = 0;
        bool running = false;
        bool stopped = false;
    };
    Entry* find(std::uint64_t id);
    const Entry* find(std::uint64_t id) const;
    void resume(Entry& e);
    void stop_one(std::uint64_t id);
    void finish(std::uint64_t id);
    void release_waiters(std::uint64_t id, bool resume_now);
    void collect();

    std::shared_ptr<const char> alive_;  // what handles check before they look here
    std::vector<std::unique_ptr<Entry>> entries_;
    std::vector<std::uint64_t> due_buffer_;     // resume_due's list, kept for its storage
    std::vector<std::uint64_t> waiter_buffer_;  // release_waiters' list, likewise
    // Bumped whenever a routine starts, runs or ends, which is all that sets its wake-up.
    std::uint64_t changes_ = 0;
    std::uint64_t quiet_changes_ = ~std::uint64_t{0};  // changes_ when a look found none due
    double quiet_wake_ = 0;                            // the earliest wake-up that look saw
    std::uint64_t next_id_ = 1;
    double now_ = 0;
    std::uint64_t frame_ = 0;
    int depth_ = 0;
};

}  // namespace eng
