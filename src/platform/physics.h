#pragma once
// Light physics: velocity, gravity, impulses and torque on nodes with a rigid body. No collisions.
#include <vector>

#include "platform/math.h"
#include "platform/node.h"

namespace eng {

class Physics {
  public:
    Vec2 gravity{0, -9.81f};  // world units per second squared
    // The length of one physics step for forces applied "for one step".
    static constexpr float kForceStep = 0.02f;

    void set_dynamic(Node& n);  // makes the body dynamic and starts moving it
    void add_impulse(Node& n, Vec2 impulse);
    void add_torque(Node& n, float torque);  // a force applied for one physics step
    void step(double dt);
    int moving_count() const;

    // What a body needs from its parent to move in world space. Bodies mostly share a parent
    // that no body moves, so it is looked up once a step, not once a body.
    struct ParentFrame {
        const Node* parent = nullptr;
        bool active = true;
        Affine world, to_local;
        std::vector<float> zs;  // local z of the parent and each node above it, bottom up
        float z = 0;            // the parent's world z
        // Every z above is +0 (the usual flat canvas): a body's world z is then its own.
        bool flat = true;
        Vec2 pivot, size;  // the parent's, for its children's anchor reference
    };
    static void fill_frame(ParentFrame& f, const Node* parent);
    // A body at or above the parent moves during the step, and the parent with it.
    static bool moves_in_step(const Node* parent);

    // The parents' frames of one step, each looked up once; storage is kept between steps.
    class FrameCache {
      public:
        void start_step() { used_ = 0; }
        // Null for a node at the root.
        const ParentFrame* frame_of(const Node* parent);

      private:
        std::vector<ParentFrame> frames_;
        std::size_t used_ = 0;
        ParentFrame fresh_;  // a parent that moves during the step is never shared
    };

    // Moves `n` by velocity * dt in world space and turns it by spin * dt, its parent's frame
    // `f` (null at the root) looked up by the caller: world_position() then
    // set_world_position(), in the same arithmetic.
    static void move_in_world(Node& n, const ParentFrame* f, Vec2 velocity, float spin, float dt);

  private:
    std::vector<NodeRef> bodies_;
    FrameCache frames_;
};

}  // namespace eng
