#pragma once
// Tweens: move, rotate, scale, recolour and fade a node to an absolute target.
//
//   tweens.move_local_x(node, 560, 0.3f).set_ease(ease::out_expo).set_delay(0.5f)
//         .on_complete([] { ... });
//
// The start value is read from the node when the tween starts (after its delay), so targets are
// reached from wherever the node is. Start and complete callbacks fire exactly once. A tween whose
// node is gone ends quietly, without callbacks. Sequences run their steps one after another and
// carry leftover time across steps, so one long frame can finish several.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/easing.h"
#include "engine/math.h"
#include "engine/node.h"

namespace eng {

// Durations are floats and frame times add up in doubles; their rounding must not cost a frame
// (a 0.3 s tween ends on the same frame as a 0.3 s wait).
inline constexpr double kTweenTimeEpsilon = 1e-6;

enum class TweenKind {
    local_x,
    local_y,
    local_position,
    rotate_z,
    scale,
    scale_x,
    color,
    group_alpha
};

class Tween {
  public:
    Tween& set_ease(EaseFn fn) {
        ease_ = fn;
        return *this;
    }
    Tween& set_delay(float seconds) {
        delay_ = seconds;
        return *this;
    }
    Tween& on_start(std::function<void()> fn) {
        on_start_ = std::move(fn);
        return *this;
    }
    Tween& on_complete(std::function<void()> fn) {
        on_complete_ = std::move(fn);
        return *this;
    }
    std::uint64_t id() const { return id_; }
    bool finished() const { return finished_; }
    Node* target() const { return target_.get(); }
    TweenKind kind() const { return kind_; }

  private:
    friend class TweenEngine;
    friend class Sequence;
    Tween(std::uint64_t id, NodeRef target, TweenKind kind, Vec3 to3, Color to_color,
          float duration)
        : target_(target),
          kind_(kind),
          duration_(duration),
          to3_(to3),
          to_color_(to_color),
          id_(id) {}
    // Advances by dt; returns the time left over once finished (negative while running).
    double advance(double dt);
    Node* begin(double& dt);  // the delay is over: dt less what it took; the target, if any
    double complete();        // the end reached: the callback, then the time left over
    void capture_start(Node& n);
    void apply(Node& n, float eased);

    // What every step reads comes first, together; the callbacks and the id after.
    NodeRef target_;
    TweenKind kind_;
    bool started_ = false;
    bool finished_ = false;
    float duration_;
    float delay_ = 0;
    double delay_left_ = -1;  // set at the first advance
    double elapsed_ = 0;
    EaseFn ease_ = ease::out_quad;
    Vec3 from3_{};
    Vec3 to3_;
    Color from_color_{};
    Color to_color_;
    std::uint64_t id_;
    std::function<void()> on_start_;
    std::function<void()> on_complete_;
};

class TweenEngine;

// Steps run in order; each starts when the previous one completes.
class Sequence {
  public:
    // A tween made with TweenEngine::make in this step, once; anything else asserts.
    Sequence& append(Tween& detached_tween);
    Sequence& append_delay(float seconds);
    Sequence& append_call(std::function<void()> fn);
    bool finished() const { return next_ >= steps_.size(); }

  private:
    friend class TweenEngine;
    struct Step {
        std::unique_ptr<Tween> tween;
        float delay = 0;
        std::function<void()> call;
    };
    double advance(double dt);
    Node* begin(double& dt);  // the delay is over: dt less what it took; the target, if any
    double complete();        // the end reached: the callback, then the time left over
    std::vector<Step> steps_;
    std::size_t next_ = 0;
    double delay_elapsed_ = 0;
    TweenEngine* engine_ = nullptr;
};

class TweenEngine {
  public:
    Tween& move_local_x(Node& n, float x, float duration);
    Tween& move_local_y(Node& n, float y, float duration);
    Tween& move_local(Node& n, Vec3 p, float duration);
    Tween& rotate_z(Node& n, float degrees, float duration);  // the shortest way round
    Tween& scale(Node& n, Vec3 s, float duration);
    Tween& scale_x(Node& n, float x, float duration);
    Tween& color(Node& n, Color c, float duration);  // the node's image colour
    Tween& group_alpha(Node& n, float alpha, float duration);

    // A tween owned by a sequence rather than run on its own.
    Tween& make(TweenKind kind, Node& n, Vec3 to3, Color to_color, float duration);
    Sequence& sequence();

    void step(double dt);
    int active_count() const;
    bool idle() const { return tweens_.empty() && sequences_.empty(); }
    // Cancels every tween on the node (no callbacks).
    int cancel(const Node& n);

  private:
    friend class Sequence;
    Tween& add(TweenKind kind, Node& n, Vec3 to3, Color to_color, float duration);
    std::vector<std::unique_ptr<Tween>> tweens_;
    bool some_finished_ = false;  // tweens_ holds finished ones to take out
    // Finished tweens, kept for their allocations: effects start dozens of tweens a second.
    static constexpr std::size_t kMaxSpareTweens = 256;
    std::vector<std::unique_ptr<Tween>> spare_;
    std::vector<std::unique_ptr<Sequence>> sequences_;
    std::vector<std::unique_ptr<Tween>> detached_;
    std::uint64_t next_id_ = 1;
};

}  // namespace eng
