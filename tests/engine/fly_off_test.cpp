// Fly-offs against what they stand for: a rigid body and two tweens, bit for bit, frame by frame.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "engine/engine.h"

namespace {

using eng::Node;

// Compares bit patterns because float equality would take 0 and -0 for the same value and a NaN
// for different from itself. The node must have both an image and a body, since both are read
// without a check.
std::vector<std::uint32_t> Bits(const Node& n) {
    const float v[] = {n.anchored_position.x, n.anchored_position.y,
                       n.anchored_position.z, n.rotation,
                       n.local_scale.x,       n.local_scale.y,
                       n.local_scale.z,       n.image->color.r,
                       n.image->color.a,      n.body->velocity.x,
                       n.body->velocity.y,    n.body->angular_velocity};
    std::vector<std::uint32_t> out;
    for (float f : v)
        out.push_back(std::bit_cast<std::uint32_t>(f));
    return out;
}

// Gives both pieces the same starting state, so any later difference comes from how they are
// moved. The caller goes on using the first piece after adding the second, so adding a child must
// leave its siblings where they are in memory.
Node& Piece(Node& parent, const char* name) {
    Node& n = parent.add_child(name);
    n.anchor = {0.25f, 0.8f};
    n.anchored_position = {13.5f, -7.25f, 0.5f};
    n.rotation = 10;
    n.local_scale = {1.1f, 0.9f, 1};
    n.image.emplace().color = {0.9f, 0.4f, 0.2f, 1};
    n.body = eng::RigidBody{.gravity_scale = 3, .mass = 1.5f, .inertia = 0.5f};
    return n;
}

TEST(FlyOffs, MoveShrinkFadeAndGoExactlyAsABodyAndTwoTweens) {
    struct Case {
        const char* what;
        float parent_z;
        float parent_rotation;
        float shrink_seconds, fade_delay, fade_seconds;
    };
    // In the first case the fade ends at 0.4 + 0.2 = 0.6 s, before the shrink at 0.8 s. In the
    // second it would end at 0.7 s, but the shrink removes the node at 0.5 s, so the fade is cut
    // off part way.
    const Case cases[] = {
        {"flat canvas, fade done before the shrink", 0, 0, 0.8f, 0.4f, 0.2f},
        {"raised, turned parent, fade still running when it goes", 2, 30, 0.5f, 0.4f, 0.3f},
    };
    // Uneven frames, one longer than the fade's delay is left.
    const double frames[] = {1.0 / 60, 1.0 / 60, 1.0 / 30, 1.0 / 60, 0.25, 1.0 / 60};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        eng::Engine e;
        Node& parent = e.scene().root().add_child("layer");
        parent.size = {640, 480};
        parent.pivot = {0.3f, 0.6f};
        parent.anchored_position = {40, -25, c.parent_z};
        parent.rotation = c.parent_rotation;
        parent.local_scale = {1.5f, 1.5f, 1};
        Node& old_way = Piece(parent, "body and tweens");
        Node& new_way = Piece(parent, "fly-off");
        const eng::Vec2 impulse{-3.25f, 11.5f};
        const float torque = 200;

        e.physics().set_dynamic(old_way);
        e.physics().add_impulse(old_way, impulse);
        e.physics().add_torque(old_way, torque);
        eng::NodeRef me = old_way.ref();
        // The end of the shrink removes the node, which the fly-off must do by itself in the same
        // frame.
        e.tweens().scale(old_way, {0.7f, 0.7f, 1}, c.shrink_seconds).on_complete([me] {
            me->destroy();
        });
        e.tweens().color(old_way, {0, 0, 0, 0}, c.fade_seconds).set_delay(c.fade_delay);
        e.fly_offs().launch(new_way, {.impulse = impulse,
                                      .torque = torque,
                                      .shrink_to = {0.7f, 0.7f, 1},
                                      .shrink_seconds = c.shrink_seconds,
                                      .fade_to = {0, 0, 0, 0},
                                      .fade_seconds = c.fade_seconds,
                                      .fade_delay = c.fade_delay});
        // The nodes disappear during a step, so from here on they are reached through references
        // that turn false, not through old_way and new_way.
        eng::NodeRef a = old_way.ref(), b = new_way.ref();
        int frame = 0;
        // Runs on after both nodes are gone until tweens and fly-offs are idle too, so the frame
        // on which each one finishes is compared as well. The frame times repeat in a cycle of
        // six.
        for (double dt = frames[0]; a || b || !e.tweens().idle() || !e.fly_offs().idle();
             dt = frames[++frame % std::size(frames)]) {
            // Keeps a piece that never ends from hanging the test. Six frames take 0.35 s, so 200
            // cover more than 11 s, far beyond the longest case.
            ASSERT_LT(frame, 200);
            e.step(dt);
            ASSERT_EQ(a.get() != nullptr, b.get() != nullptr) << "frame " << frame;
            ASSERT_EQ(e.tweens().idle(), e.fly_offs().idle()) << "frame " << frame;
            ASSERT_EQ(e.physics().moving_count(), e.fly_offs().moving_count()) << "frame " << frame;
            // Checking one reference is enough, as the first assertion in this loop has shown that
            // both nodes exist or neither does.
            if (a) {
                ASSERT_EQ(Bits(*a.get()), Bits(*b.get())) << "frame " << frame;
            }
        }
        EXPECT_FALSE(e.animating());
    }
}

TEST(FlyOffs, AFlyOffWhoseNodeGoesEarlyEndsQuietly) {
    eng::Engine e;
    Node& parent = e.scene().root().add_child("layer");
    Node& n = Piece(parent, "piece");
    eng::NodeRef ref = n.ref();
    e.fly_offs().launch(n, {.impulse = {1, 10},
                            .shrink_to = {0.7f, 0.7f, 1},
                            .shrink_seconds = 0.8f,
                            .fade_to = {0, 0, 0, 0},
                            .fade_seconds = 0.2f,
                            .fade_delay = 0.4f});
    e.step(1.0 / 60);
    EXPECT_FALSE(e.fly_offs().idle());
    // Only marks the end: the node goes during the next step, and the fly-off finds out in the one
    // after. The three steps take 0.05 s in all, far less than the 0.8 s shrink, so the fly-off
    // can only have ended because its node was gone.
    n.destroy();
    e.step(1.0 / 60);  // gone at the end of this frame
    ASSERT_FALSE(ref);
    EXPECT_FALSE(e.fly_offs().idle()) << "noticed on the next step, as a tween would";
    e.step(1.0 / 60);
    EXPECT_TRUE(e.fly_offs().idle());
    EXPECT_EQ(e.fly_offs().moving_count(), 0);
    EXPECT_FALSE(e.animating());
}

}  // namespace
