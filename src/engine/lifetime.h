#pragma once
// A weak handle on an object's life. A call wrapped by guard() does nothing once its owner is
// gone, so a completion that arrives late (a sign-in, a download, an ad event) or a delayed call
// can never reach a destroyed controller:
//
//   client.authenticate(guard([this](bool ok) { signedIn = ok; }));
//
// Checked and called on the main thread, where owners are destroyed, so the check cannot race.
#include <memory>
#include <utility>

namespace eng {

template <class F>
class Guarded {
  public:
    Guarded(std::weak_ptr<const void> alive, F fn) : alive_(std::move(alive)), fn_(std::move(fn)) {}

    template <class... Args>
    void operator()(Args&&... args) {
        if (!alive_.expired()) fn_(std::forward<Args>(args)...);
    }
    bool alive() const { return !alive_.expired(); }

  private:
    std::weak_ptr<const void> alive_;
    F fn_;
};

class Lifetime {
  public:
    Lifetime() = default;
    // A copy is a new life: calls guarded by the original never run for the copy's sake.
    Lifetime(const Lifetime&) {}
    Lifetime& operator=(const Lifetime&) { return *this; }
    ~Lifetime() = default;

    template <class F>
    Guarded<F> guard(F fn) {
        if (!token_) token_ = std::make_shared<const char>(0);  // made on first use: most never ask
        return Guarded<F>(token_, std::move(fn));
    }

  private:
    std::shared_ptr<const char> token_;
};

}  // namespace eng
