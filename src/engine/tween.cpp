/*
 * Runs timed changes to nodes, and sequences that chain such changes with waits and calls.
 * TweenEngine::step() drives it: free-running tweens advance first, then finished ones are taken
 * out, then sequences advance. Tween::advance() counts down the delay, reads the start value from
 * the node, writes eased values and finally reports unused time, which a sequence hands to its
 * next step. Tweens live on the heap behind unique_ptr, so references to them survive when
 * callbacks grow the engine's vectors. Tweens from make() wait in detached_ and must be appended
 * to a sequence before the next step() ends, or they are destroyed.
 */
#include "engine/tween.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "engine/log.h"

namespace eng {

namespace {
constexpr double kTimeEpsilon = kTweenTimeEpsilon;

// Result lies in (-180, 180], so an exact half turn is always positive. From 350 to 10 the
// difference is -340, which becomes +20.
float shortest_delta(float from, float to) {
    float d = std::fmod(to - from, 360.0f);
    if (d > 180) d -= 360;
    if (d <= -180) d += 360;
    return d;
}
}  // namespace

void Tween::capture_start(Node& n) {
    switch (kind_) {
        case TweenKind::local_x:
        case TweenKind::local_y:
        case TweenKind::local_position:
            from3_ = n.local_position();
            break;
        case TweenKind::rotate_z:
            from3_ = {n.rotation, 0, 0};
            // Only x of a rotation's target is used, so y is free to hold the unwrapped end. From
            // 350 to 10 it is 370; apply() mixes towards 370 and writes 10 at the end.
            to3_.y = n.rotation + shortest_delta(n.rotation, to3_.x);  // the real end angle
            break;
        case TweenKind::scale:
        case TweenKind::scale_x:
            from3_ = n.local_scale;
            break;
        case TweenKind::color:
            // With no image there is no colour to read, and apply() skips its write as well.
            from_color_ = n.image ? n.image->color : Color{};
            break;
        case TweenKind::group_alpha:
            from3_ = {n.group_alpha.value_or(1.0f), 0, 0};
            break;
    }
}

void Tween::apply(Node& n, float e) {
    // Not clamped: an ease result outside 0 to 1 goes past the start or end value.
    auto mix = [e](float a, float b) { return a + (b - a) * e; };
    switch (kind_) {
        case TweenKind::local_x: {
            // The position is read afresh so that only x changes; a local_y tween can then run on
            // the same node at the same time.
            Vec3 p = n.local_position();
            p.x = mix(from3_.x, to3_.x);
            n.set_local_position(p);
            break;
        }
        case TweenKind::local_y: {
            Vec3 p = n.local_position();
            p.y = mix(from3_.y, to3_.y);
            n.set_local_position(p);
            break;
        }
        case TweenKind::local_position:
            n.set_local_position(
                {mix(from3_.x, to3_.x), mix(from3_.y, to3_.y), mix(from3_.z, to3_.z)});
            break;
        case TweenKind::rotate_z:
            // It turns the short way but ends on the angle asked for, not an equivalent one.
            n.rotation = e == 1.0f ? to3_.x : mix(from3_.x, to3_.y);
            break;
        case TweenKind::scale:
            n.local_scale = {mix(from3_.x, to3_.x), mix(from3_.y, to3_.y), mix(from3_.z, to3_.z)};
            break;
        case TweenKind::scale_x:
            n.local_scale.x = mix(from3_.x, to3_.x);
            break;
        case TweenKind::color:
            if (n.image) n.image->color = lerp(from_color_, to_color_, e);
            break;
        case TweenKind::group_alpha:
            n.group_alpha = mix(from3_.x, to3_.x);
            break;
    }
}

Node* Tween::begin(double& dt) {
    // A dt of 0.05 with 0.02 of delay left leaves 0.03 for the movement. The clamp covers a delay
    // that ended within the epsilon, where the difference is slightly negative.
    dt = std::max(0.0, dt - delay_left_);
    delay_left_ = 0;
    started_ = true;
    capture_start(*target_.get());
    if (on_start_) {
        // Moved out and cleared before the call, so it cannot fire a second time.
        auto fn = std::move(on_start_);
        on_start_ = nullptr;
        fn();
    }
    // Looked up again because the callback may have destroyed the node; advance() checks for null.
    return target_.get();
}

double Tween::complete() {
    // Set before the callback, so code inside it already sees this tween as finished, and cancel()
    // and active_count() pass over it.
    finished_ = true;
    if (on_complete_) {
        auto fn = std::move(on_complete_);
        on_complete_ = nullptr;
        fn();
    }
    // Never negative, since advance() uses negative values to mean still running.
    return std::max(0.0, elapsed_ - duration_);
}

// The every-frame part; the start and the end, with their callbacks, are calls of their own.
inline double Tween::advance(double dt) {
    Node* n = target_.get();
    if (!n) {  // the target is gone: end quietly
        finished_ = true;
        // No time was used, so a sequence goes on to its next step with the whole dt.
        return dt;
    }
    if (!started_) {
        // The negative start value means not yet read. Reading it this late lets set_delay() be
        // chained after the tween is created.
        if (delay_left_ < 0) delay_left_ = delay_;
        if (dt + kTimeEpsilon < delay_left_) {
            delay_left_ -= dt;
            return -1;
        }
        n = begin(dt);
        if (!n) {
            finished_ = true;
            return dt;
        }
    }
    elapsed_ += dt;
    // A zero duration is done at once, which also keeps the division below from running on zero.
    bool done = elapsed_ + kTimeEpsilon >= duration_;
    float t = done ? 1.0f : static_cast<float>(std::min(1.0, elapsed_ / duration_));
    // The curve's end value is exact, so targets land where they were asked to.
    apply(*n, t >= 1 ? 1.0f : ease_(t));
    // Tests t rather than done, because the cast to float can round a ratio just under 1 up to 1.
    if (t < 1) return -1;
    return complete();
}

Sequence& Sequence::append(Tween& detached) {
    auto& pool = engine_->detached_;
    auto it =
        std::find_if(pool.begin(), pool.end(), [&](const auto& t) { return t.get() == &detached; });
    // A running tween, one appended already or another engine's would be a step that never
    // runs, or that runs twice.
    assert(it != pool.end() && "Sequence::append takes a tween from TweenEngine::make, once");
    if (it == pool.end()) {
        log_warning("Sequence::append: not a tween made by this engine's make(); left out");
        return *this;
    }
    // Only ownership moves; the Tween stays at its address, so the caller's reference remains
    // good.
    steps_.push_back(Step{std::move(*it), 0, nullptr});
    pool.erase(it);
    return *this;
}

Sequence& Sequence::append_delay(float seconds) {
    steps_.push_back(Step{nullptr, seconds, nullptr});
    return *this;
}

Sequence& Sequence::append_call(std::function<void()> fn) {
    // advance() tells steps apart by which member is set, so an empty function acts as a delay of
    // zero.
    steps_.push_back(Step{nullptr, 0, std::move(fn)});
    return *this;
}

double Sequence::advance(double dt) {
    while (next_ < steps_.size()) {
        Step& s = steps_[next_];
        if (s.tween) {
            double left = s.tween->advance(dt);
            if (left < 0) return -1;
            dt = left;
        } else if (s.call) {
            // The call may append to this sequence and reallocate steps_, so s must not be touched
            // after fn() runs.
            auto fn = std::move(s.call);
            s.call = nullptr;
            fn();
        } else {
            double remaining = s.delay - delay_elapsed_;
            if (dt + kTimeEpsilon < remaining) {
                delay_elapsed_ += dt;
                return -1;
            }
            dt = std::max(0.0, dt - remaining);
            // One counter serves the sequence's delay steps in turn, so it must be back at zero
            // for the next.
            delay_elapsed_ = 0;
        }
        ++next_;
    }
    return dt;
}

Tween& TweenEngine::add(TweenKind kind, Node& n, Vec3 to3, Color to_color, float duration) {
    // Assigning a whole new Tween over a spare resets ease, delay, progress and callbacks, and
    // gives it a new id. A reference kept after a tween finishes may therefore come to show a
    // different one.
    Tween fresh(next_id_++, n.ref(), kind, to3, to_color, duration);
    if (spare_.empty()) {
        tweens_.push_back(std::unique_ptr<Tween>(new Tween(std::move(fresh))));
    } else {
        tweens_.push_back(std::move(spare_.back()));
        spare_.pop_back();
        *tweens_.back() = std::move(fresh);
    }
    return *tweens_.back();
}

Tween& TweenEngine::make(TweenKind kind, Node& n, Vec3 to3, Color to_color, float duration) {
    detached_.push_back(
        std::unique_ptr<Tween>(new Tween(next_id_++, n.ref(), kind, to3, to_color, duration)));
    return *detached_.back();
}

Sequence& TweenEngine::sequence() {
    sequences_.push_back(std::make_unique<Sequence>());
    // append() searches this engine's detached_ through the pointer, so the engine must not move
    // while the sequence lives.
    sequences_.back()->engine_ = this;
    return *sequences_.back();
}

Tween& TweenEngine::move_local_x(Node& n, float x, float d) {
    return add(TweenKind::local_x, n, {x, 0, 0}, {}, d);
}
Tween& TweenEngine::move_local_y(Node& n, float y, float d) {
    return add(TweenKind::local_y, n, {0, y, 0}, {}, d);
}
Tween& TweenEngine::move_local(Node& n, Vec3 p, float d) {
    return add(TweenKind::local_position, n, p, {}, d);
}
Tween& TweenEngine::rotate_z(Node& n, float deg, float d) {
    return add(TweenKind::rotate_z, n, {deg, 0, 0}, {}, d);
}
Tween& TweenEngine::scale(Node& n, Vec3 s, float d) {
    return add(TweenKind::scale, n, s, {}, d);
}
Tween& TweenEngine::scale_x(Node& n, float x, float d) {
    return add(TweenKind::scale_x, n, {x, 0, 0}, {}, d);
}
Tween& TweenEngine::color(Node& n, Color c, float d) {
    return add(TweenKind::color, n, {}, c, d);
}
Tween& TweenEngine::group_alpha(Node& n, float a, float d) {
    return add(TweenKind::group_alpha, n, {a, 0, 0}, {}, d);
}

void TweenEngine::step(double dt) {
    // Most frames of a move run no tween at all.
    if (tweens_.empty() && sequences_.empty() && detached_.empty()) return;
    // Tweens and sequences made by callbacks during this step start on the next one.
    std::size_t count = tweens_.size();
    std::size_t seq_count = sequences_.size();
    for (std::size_t i = 0; i < count; ++i) {
        // Refers to the Tween, not its slot in the vector, since a callback may add tweens and
        // reallocate tweens_.
        Tween& t = *tweens_[i];
        // An earlier callback in this loop may have cancelled it.
        if (t.finished_) continue;
        t.advance(dt);
        some_finished_ = some_finished_ || t.finished_;
    }
    // Finished tweens are kept for the next ones to reuse; their callbacks (and whatever those
    // hold) go now, as they would with the tween. Most steps finish none.
    std::size_t kept = some_finished_ ? 0 : tweens_.size();
    some_finished_ = false;
    for (std::size_t i = kept; i < tweens_.size(); ++i) {
        if (tweens_[i]->finished_) {
            if (spare_.size() < kMaxSpareTweens) {
                tweens_[i]->on_start_ = nullptr;
                tweens_[i]->on_complete_ = nullptr;
                spare_.push_back(std::move(tweens_[i]));
            }
            // With the spare list full, the tween stays in its slot and is destroyed by a later
            // move into that slot or by the resize.
            continue;
        }
        // Closes gaps without reordering: A, finished B, C becomes A, C. Order matters because of
        // two tweens writing the same value, the later one wins.
        if (kept != i) tweens_[kept] = std::move(tweens_[i]);
        ++kept;
    }
    tweens_.resize(kept);

    for (std::size_t i = 0; i < seq_count; ++i)
        sequences_[i]->advance(dt);
    // A sequence with no steps counts as finished, so one left empty until here is dropped and its
    // reference dies.
    std::erase_if(sequences_, [](const auto& s) { return s->finished(); });
    // A detached tween never appended to a sequence would leak into the pool forever.
    detached_.clear();
}

int TweenEngine::active_count() const {
    int n = 0;
    for (const auto& t : tweens_)
        if (!t->finished_) ++n;
    // A sequence counts as one, however many steps remain.
    return n + static_cast<int>(sequences_.size());
}

int TweenEngine::cancel(const Node& n) {
    int count = 0;
    for (auto& t : tweens_)
        if (!t->finished_ && t->target() == &n) {
            // Only marked, because cancel() may be called from a callback while step() is looping
            // over tweens_. The flag below makes step() remove it.
            t->finished_ = true;
            some_finished_ = true;
            ++count;
        }
    return count;
}

}  // namespace eng
