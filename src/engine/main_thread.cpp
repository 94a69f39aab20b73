#include "engine/main_thread.h"

namespace eng {

void MainThreadQueue::post(std::function<void()> fn) {
    if (!fn) return;
    std::lock_guard lock(mutex_);
    pending_.push_back(std::move(fn));
    any_.store(true, std::memory_order_release);
    // One wake per batch: the drain that runs this one runs everything behind it too. Under the
    // lock, so set_wake(nullptr) returns only once no call to the old hook is running.
    if (pending_.size() == 1 && wake_) wake_();
}

void MainThreadQueue::drain() {
    if (!any_.load(std::memory_order_acquire)) return;
    std::vector<std::function<void()>> due;
    {
        std::lock_guard lock(mutex_);
        due.swap(pending_);
        any_.store(false, std::memory_order_relaxed);
    }
    for (auto& fn : due)
        fn();
}

bool MainThreadQueue::has_pending() const {
    return any_.load(std::memory_order_acquire);
}

void MainThreadQueue::set_wake(std::function<void()> wake) {
    std::lock_guard lock(mutex_);
    wake_ = std::move(wake);
}

}  // namespace eng
