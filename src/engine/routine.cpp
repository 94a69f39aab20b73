/*
 * Runs coroutines as cooperative routines on a frame clock. start() files a coroutine in a table
 * entry and resumes it at once; when it awaits something, await_suspend() writes the wake
 * condition into that entry. After advance_clock() moves time and frame on, resume_due() resumes
 * the entries whose condition is met, and finish() destroys an ended coroutine and wakes those
 * waiting on it. Entries are erased in collect(), called while no resume is in progress, so code
 * that may resume or stop routines carries ids and looks them up again.
 */
#include "engine/routine.h"

#include <algorithm>
#include <cassert>
#include <limits>

namespace eng {

namespace {
// Waits land on the frame whose clock reaches them; this absorbs float dust in summed steps.
constexpr double kWakeEpsilon = 1e-7;
}  // namespace

Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        if (h_) h_.destroy();
        h_ = o.h_;
        // Leaves one owner for the coroutine; otherwise both destructors would destroy the same
        // frame.
        o.h_ = {};
    }
    return *this;
}

Routine::~Routine() {
    if (h_) h_.destroy();
}

// An id whose entry has been collected reads as not running, just like one that is stopped or
// done.
bool RoutineHandle::running() const {
    const Scheduler* s = scheduler();
    const auto* e = s ? s->find(id_) : nullptr;
    return e && !e->stopped && e->handle && !e->handle.done();
}

void RoutineHandle::stop() const {
    if (Scheduler* s = scheduler()) s->stop_one(id_);
}

void RoutineHandle::await_suspend(Routine::Coroutine waiter) const {
    Scheduler* s = waiter.promise().scheduler;
    assert(s && "a routine awaited outside the scheduler");
    assert((!running() || scheduler_ == s) && "a routine awaited from another engine");
    auto* e = s->find(waiter.promise().id);
    if (running()) {
        // Parks the waiter: resume_due() passes over it until release_waiters() clears this id.
        e->waiting_on = id_;
    } else {
        // The awaited routine has already ended, so nothing would release this waiter; it is made
        // due on the next frame instead.
        e->wake_at = s->now_;
        e->not_before_frame = s->frame_ + 1;
    }
}

void WaitSeconds::await_suspend(Routine::Coroutine h) const {
    Scheduler* s = h.promise().scheduler;
    assert(s && "eng::wait used outside a started routine");
    auto* e = s->find(h.promise().id);
    // A negative wait counts as zero, and even a zero wait gives up the rest of this frame:
    // awaited in frame 10, it resumes in frame 11 at the earliest.
    e->wake_at = s->now_ + std::max(0.0, seconds);
    e->not_before_frame = s->frame_ + 1;
}

Scheduler::Scheduler() : alive_(std::make_shared<const char>(0)) {}

// Destroys the coroutines directly rather than through finish(), so no waiter is resumed during
// teardown.
Scheduler::~Scheduler() {
    for (auto& e : entries_)
        if (e->handle) e->handle.destroy();
}

Scheduler::Entry* Scheduler::find(std::uint64_t id) {
    for (auto& e : entries_)
        if (e->id == id) return e.get();
    return nullptr;
}

const Scheduler::Entry* Scheduler::find(std::uint64_t id) const {
    for (const auto& e : entries_)
        if (e->id == id) return e.get();
    return nullptr;
}

RoutineHandle Scheduler::start(Behaviour* owner, std::string_view name, Routine routine) {
    Routine::Coroutine h = routine.release();
    if (!h) return {};
    auto entry = std::make_unique<Entry>();
    entry->id = next_id_++;
    entry->owner = owner;
    entry->name = std::string(name);
    entry->handle = h;
    // The awaiters find their scheduler and entry through the promise, so both are set before the
    // first resume.
    h.promise().scheduler = this;
    h.promise().id = entry->id;
    Entry& e = *entry;
    entries_.push_back(std::move(entry));
    ++changes_;
    // Built before resume(): a routine that ends in its first run may have its entry collected
    // there, leaving `e` dangling.
    RoutineHandle started(this, alive_, e.id);
    resume(e);
    return started;
}

void Scheduler::resume(Entry& e) {
    std::uint64_t id = e.id;
    ++changes_;  // its waits are set while it runs
    e.running = true;
    // While depth_ is above zero nothing is collected, so entries in use further up the call stack
    // survive nested starts and stops.
    ++depth_;
    e.handle.resume();
    --depth_;
    Entry* again = find(id);  // entries are stable, but stay defensive
    if (!again) return;
    again->running = false;
    if (again->stopped || again->handle.done()) finish(id);
}

void Scheduler::finish(std::uint64_t id) {
    Entry* e = find(id);
    if (!e || !e->handle) return;
    ++changes_;
    // Read before `stopped` is set below, which would make every ending look like a stop.
    bool completed = e->handle.done() && !e->stopped;
    e->stopped = true;
    Routine::Coroutine h = e->handle;
    // Cleared before the destroy, so a destructor among the locals that stops this routine again
    // finds no handle and does nothing.
    e->handle = {};
    h.destroy();  // the routine's locals die here
    release_waiters(id, completed);
    if (depth_ == 0) collect();
}

// After a normal completion the waiters continue within this call; after a stop they become due on
// the next frame. Ids are gathered first because a resumed waiter can end and have entries erased.
void Scheduler::release_waiters(std::uint64_t id, bool resume_now) {
    // Storage kept between calls, taken out while in use: a waiter resumed below may end another.
    std::vector<std::uint64_t> waiters = std::move(waiter_buffer_);
    waiters.clear();
    for (auto& e : entries_)
        if (e->waiting_on == id && e->handle && !e->stopped) waiters.push_back(e->id);
    for (auto wid : waiters) {
        Entry* w = find(wid);
        if (!w) continue;
        w->waiting_on = 0;
        if (resume_now && !w->running) {
            resume(*w);
        } else {
            w->wake_at = now_;
            w->not_before_frame = frame_ + 1;
        }
    }
    waiter_buffer_ = std::move(waiters);
}

void Scheduler::stop_one(std::uint64_t id) {
    Entry* e = find(id);
    if (!e || !e->handle || e->stopped) return;
    if (e->running) {
        e->stopped = true;  // destroyed as soon as it suspends
    } else {
        finish(id);
    }
}

// A null owner matches every owner here, whereas in stop_all() it matches just the routines
// started without one. The matches are collected before any is stopped, since stopping can erase
// entries from the table being walked.
int Scheduler::stop(const Behaviour* owner, std::string_view name) {
    std::vector<std::uint64_t> ids;
    for (auto& e : entries_)
        if ((!owner || e->owner == owner) && e->name == name && e->handle && !e->stopped)
            ids.push_back(e->id);
    for (auto id : ids)
        stop_one(id);
    return static_cast<int>(ids.size());
}

void Scheduler::stop_all(const Behaviour* owner) {
    std::vector<std::uint64_t> ids;
    for (auto& e : entries_)
        if (e->owner == owner && e->handle && !e->stopped) ids.push_back(e->id);
    for (auto id : ids)
        stop_one(id);
}

void Scheduler::advance_clock(double dt) {
    ++frame_;
    now_ += dt;
}

void Scheduler::resume_due() {
    // Storage kept from frame to frame, taken out while the routines run.
    // Most frames every routine sleeps through: with no change since a look that found none due,
    // none is due before the earliest wake-up it saw.
    if (changes_ == quiet_changes_ && now_ + kWakeEpsilon < quiet_wake_) return;
    std::vector<std::uint64_t> due = std::move(due_buffer_);
    due.clear();
    double earliest = std::numeric_limits<double>::infinity();
    for (auto& e : entries_) {
        if (!e->handle || e->stopped || e->running || e->waiting_on != 0) continue;
        if (e->not_before_frame <= frame_ && now_ + kWakeEpsilon >= e->wake_at)
            due.push_back(e->id);
        else
            earliest = std::min(earliest, e->wake_at);
    }
    // Remembers a fruitless look. With sleepers due at 3.0 and 5.0, quiet_wake_ becomes 3.0 and
    // later calls return early until the clock gets there, unless a start, resume or finish
    // changes changes_ first. With no sleepers it is infinity, so just such a change ends the
    // quiet.
    if (due.empty() && depth_ == 0) {
        quiet_changes_ = changes_;
        quiet_wake_ = earliest;
    }
    for (auto id : due) {
        Entry* e = find(id);
        // Something earlier in this frame may have stopped it or made it wait again.
        if (!e || !e->handle || e->stopped || e->running || e->waiting_on != 0) continue;
        if (e->not_before_frame > frame_ || now_ + kWakeEpsilon < e->wake_at) continue;
        resume(*e);
    }
    due_buffer_ = std::move(due);
    if (depth_ == 0) collect();
}

// An entry still marked running is kept even without a handle, because resume() has yet to return
// to it.
void Scheduler::collect() {
    std::erase_if(entries_,
                  [](const std::unique_ptr<Entry>& e) { return !e->handle && !e->running; });
}

int Scheduler::running_count() const {
    return static_cast<int>(std::count_if(entries_.begin(), entries_.end(),
                                          [](const auto& e) { return e->handle && !e->stopped; }));
}

int Scheduler::running_count(std::string_view name) const {
    return static_cast<int>(std::count_if(entries_.begin(), entries_.end(), [&](const auto& e) {
        return e->handle && !e->stopped && e->name == name;
    }));
}

// Seconds until the earliest timed wake-up, 0 if one is already reached, or -1 if there is none.
// At 2.0 with wake-ups at 2.5 and 4.0 it gives 0.5. Routines waiting on another are left out, as
// they have no time of their own.
double Scheduler::next_wake_in() const {
    double best = -1;
    for (const auto& e : entries_) {
        if (!e->handle || e->stopped || e->waiting_on != 0) continue;
        double in = std::max(0.0, e->wake_at - now_);
        if (e->not_before_frame > frame_ && in == 0) in = 0;
        if (best < 0 || in < best) best = in;
    }
    return best;
}

}  // namespace eng
