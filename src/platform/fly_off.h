#pragma once
// Fly-offs: a node pushed once and spun, then falling under its own gravity while it shrinks to a
// scale and, after a delay, fades to a colour; the node goes when the shrink ends.
//
// Each does what a rigid body and two tweens would (the same arithmetic, frame for frame), but
// from one record in flat arrays, stepped in one pass after the tweens and before physics: a
// clear throws a dozen or more of these at once.
#include <cstdint>
#include <vector>

#include "platform/math.h"
#include "platform/node.h"
#include "platform/physics.h"

namespace eng {

struct FlyOffSpec {
    Vec2 impulse;
    float torque = 0;  // a force applied for one physics step
    Vec3 shrink_to;
    float shrink_seconds = 0;
    Color fade_to;
    float fade_seconds = 0;
    float fade_delay = 0;
};

class FlyOffs {
  public:
    // The node's rigid body (made if it has none) gives the mass, inertia and gravity scale.
    void launch(Node& n, const FlyOffSpec& spec);
    void step(double dt, const Physics& physics);
    // No shrink or fade is running: what a tween engine with only these would answer.
    bool idle() const { return tweening_ == 0; }
    // Fly-offs whose node is still there and still moving.
    int moving_count() const;

  private:
    enum Phase : std::uint8_t { waiting, running, done };
    void compact(const std::vector<std::uint8_t>& gone);

    std::vector<NodeRef> node_;
    std::vector<std::uint8_t> moving_;
    std::vector<Vec2> velocity_, force_;
    std::vector<float> spin_, torque_, gravity_scale_, mass_, inertia_;
    // The shrink starts at once, from the scale the node has at its first step.
    std::vector<Phase> shrink_phase_;
    std::vector<Vec3> shrink_from_, shrink_to_;
    std::vector<float> shrink_seconds_;
    std::vector<double> shrink_elapsed_;
    // The fade waits out its delay, then starts from the colour the image has then.
    std::vector<Phase> fade_phase_;
    std::vector<Color> fade_from_, fade_to_;
    std::vector<float> fade_seconds_;
    std::vector<double> fade_wait_, fade_elapsed_;
    int tweening_ = 0;                // records with a shrink or a fade not yet done
    std::vector<std::uint8_t> gone_;  // this step's leavers; kept for its allocation

    Physics::FrameCache frames_;
};

}  // namespace eng
