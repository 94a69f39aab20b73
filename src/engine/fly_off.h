#pragma once
// Fly-offs: a node pushed once and spun, then falling under its own gravity while it shrinks to a
// scale and, after a delay, fades to a colour; the node goes when the shrink ends.
//
// Each does what a rigid body and two tweens would (the same arithmetic, frame for frame), but
// from one record in flat arrays, stepped in one pass after the tweens and before physics: a
// clear throws a dozen or more of these at once.
#include <cstdint>
#include <vector>

#include "engine/math.h"
#include "engine/node.h"
#include "engine/physics.h"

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
    // One fly-off; a clear steps a dozen or more of these every frame, so what a step reads sits
    // together.
    struct Record {
        NodeRef node;
        Vec2 velocity, force;
        float spin, torque, gravity_scale;
        float mass, inertia;  // as the body step reads them: 1 where not above 0
        // The shrink starts at once, from the scale the node has at its first step. Each is
        // x y z and a 0, so a step can work all three at once.
        float shrink_from[4] = {}, shrink_to[4] = {};
        double shrink_seconds;  // the launch's float, widened once for the step's double arithmetic
        double shrink_elapsed = 0;
        // The fade waits out its delay, then starts from the colour the image has then.
        Color fade_from, fade_to;
        double fade_seconds;  // widened, as the shrink's
        double fade_wait, fade_elapsed = 0;
        Phase shrink_phase = waiting, fade_phase = waiting;
        bool moving = true;
        bool gone = false;  // leaves at the end of this step
    };
    void compact();

    std::vector<Record> records_;
    int tweening_ = 0;  // records with a shrink or a fade not yet done

    Physics::FrameCache frames_;
};

}  // namespace eng
