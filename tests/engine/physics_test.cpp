// Light physics: integration of gravity, impulses and torque over simulated steps.
#include <gtest/gtest.h>

#include "engine/engine.h"

namespace {

using eng::Node;

class PhysicsTest : public ::testing::Test {
  protected:
    // Goes through set_dynamic because a node that merely has a body does not move, as Fixed shows
    // in the last test.
    Node& body(const char* name) {
        Node& n = engine.scene().create(name);
        engine.physics().set_dynamic(n);
        return n;
    }
    void steps(int n, double dt) {
        for (int i = 0; i < n; ++i)
            engine.step(dt);
    }

    eng::Engine engine;
};

TEST_F(PhysicsTest, GravityIntegratesStepByStep) {
    Node& n = body("Falling");
    const double dt = 1.0 / 60;
    const int count = 60;
    steps(count, dt);
    // Velocity first, then position: y = g dt^2 n (n + 1) / 2.
    float g = engine.physics().gravity.y;
    EXPECT_NEAR(n.body->velocity.y, g * dt * count, 1e-4);
    // With 60 steps of 1/60 s this is g * 61 / 120, about 0.508 g, where the continuous formula
    // would give 0.5 g.
    EXPECT_NEAR(n.world_position().y, g * dt * dt * count * (count + 1) / 2, 1e-3);
    EXPECT_NEAR(n.world_position().x, 0, 1e-6);
}

TEST_F(PhysicsTest, ImpulseDividesByMassAndGravityScaleApplies) {
    Node& n = body("Thrown");
    n.body->mass = 2;
    n.body->gravity_scale = 0;
    engine.physics().add_impulse(n, {4, 1});
    // The impulse changes the velocity at once, before any step: 4 / 2 = 2 and 1 / 2 = 0.5. Half a
    // second then moves the body by 1 and 0.25.
    EXPECT_FLOAT_EQ(n.body->velocity.x, 2);
    EXPECT_FLOAT_EQ(n.body->velocity.y, 0.5f);
    steps(30, 1.0 / 60);
    EXPECT_NEAR(n.world_position().x, 1.0, 1e-4);
    EXPECT_NEAR(n.world_position().y, 0.25, 1e-4);
}

TEST_F(PhysicsTest, TorqueSpinsAtAConstantRate) {
    Node& n = body("Spinning");
    n.body->gravity_scale = 0;
    n.body->inertia = 2;
    engine.physics().add_torque(n, 5);
    steps(60, 1.0 / 60);
    // One force step of torque: 5 * 0.02 / 2 = 0.05 rad/s.
    float rate = eng::rad_to_deg(0.05f);
    // Angular velocity is in degrees per second, about 2.86 here. One call acts once, so after a
    // second the rotation equals the rate.
    EXPECT_NEAR(n.body->angular_velocity, rate, 1e-4);
    EXPECT_NEAR(n.rotation, rate, 1e-3);
}

TEST_F(PhysicsTest, KinematicAndInactiveBodiesStayPut) {
    Node& fixed = engine.scene().create("Fixed");
    // A body without set_dynamic is kinematic: the impulse below must not move it.
    fixed.body.emplace();
    engine.physics().add_impulse(fixed, {5, 5});
    Node& hidden = body("Hidden");
    hidden.set_active(false);
    Node& dropped = body("Dropped");
    steps(10, 0.1);
    EXPECT_EQ(fixed.world_position(), (eng::Vec3{0, 0, 0}));
    EXPECT_EQ(hidden.world_position(), (eng::Vec3{0, 0, 0}));
    EXPECT_LT(dropped.world_position().y, 0);
    // Hidden is counted although it is inactive and stays put; Fixed is not.
    EXPECT_EQ(engine.physics().moving_count(), 2);
    dropped.destroy();
    engine.step(0.1);
    engine.step(0.1);
    EXPECT_EQ(engine.physics().moving_count(), 1);
}

}  // namespace
