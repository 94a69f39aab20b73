// Tweens and sequences: curves, callbacks, delays, shortest rotation, dead targets and long frames.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/easing.h"
#include "engine/engine.h"
#include "engine/log.h"

namespace {

using eng::Node;
using eng::TweenKind;

TEST(Easing, EndsAreExactAndMidpointsFollowTheCurve) {
    struct Case {
        const char* name;
        eng::EaseFn fn;
        float t;
        // For example, in_back at 0.5 is 2.70158 * 0.125 - 1.70158 * 0.25 = -0.0876975, and
        // out_back mirrors it to 1.0876975. For out_expo the value is 1 - 2^-5 = 0.96875.
        float expected;
    };
    // Expected values worked out by hand from the textbook curves (back overshoot 1.70158).
    const Case cases[] = {
        {"linear", eng::ease::linear, 0.5f, 0.5f},
        {"out_quad", eng::ease::out_quad, 0.5f, 0.75f},
        {"in_back", eng::ease::in_back, 0.5f, -0.0876975f},
        {"out_back", eng::ease::out_back, 0.5f, 1.0876975f},
        {"out_expo", eng::ease::out_expo, 0.5f, 0.96875f},
        {"in_out_expo", eng::ease::in_out_expo, 0.25f, 0.015625f},
        {"in_out_expo", eng::ease::in_out_expo, 0.75f, 0.984375f},
    };
    for (const Case& c : cases) {
        // The plain exponential formulas miss their ends by about 2^-10, or 0.001, which is far
        // outside this tolerance. Those curves need the ends handled separately.
        EXPECT_NEAR(c.fn(0), 0, 1e-6) << c.name;
        EXPECT_NEAR(c.fn(1), 1, 1e-6) << c.name;
        EXPECT_NEAR(c.fn(c.t), c.expected, 1e-6) << c.name << " at " << c.t;
    }
}

class TweenTest : public ::testing::Test {
  protected:
    Node& node(const char* name = "N") { return engine.scene().create(name); }
    eng::TweenEngine& tweens() { return engine.tweens(); }
    void steps(int n, double dt) {
        for (int i = 0; i < n; ++i)
            engine.step(dt);
    }

    std::vector<std::string> log;  // outlives the engine: teardown calls still write to it
    eng::Engine engine;
};

// One step of 1000 seconds covers the whole 0.3 second tween, so start and completion both fall in
// the same step and must still each be reported once.
TEST_F(TweenTest, CallbacksFireExactlyOnceEvenWithAHugeStep) {
    Node& n = node();
    int started = 0, completed = 0;
    tweens()
        .move_local_x(n, 200, 0.3f)
        .set_ease(eng::ease::out_back)
        .on_start([&] { ++started; })
        .on_complete([&] { ++completed; });
    engine.step(1000);
    EXPECT_EQ(started, 1);
    EXPECT_EQ(completed, 1);
    EXPECT_FLOAT_EQ(n.local_position().x, 200);  // the overshooting curve still lands on target
    // Further steps would repeat the callbacks if the finished tween were still held.
    steps(5, 1000);
    EXPECT_EQ(started, 1);
    EXPECT_EQ(completed, 1);
    EXPECT_TRUE(tweens().idle());
}

TEST_F(TweenTest, TweensEndOnTheFrameThatReachesTheirDuration) {
    struct Case {
        float delay, duration;
        // Frames count from 1, so a tween without delay starts on frame 1, and 0.3 seconds end on
        // frame 0.3 * 60 = 18. With a delay of 0.3 as well, it starts on 18 and ends on 36. A
        // duration of zero starts and ends on frame 1.
        std::uint64_t start_frame, end_frame;  // at 60 steps a second
    };
    // A delay, too, ends on the frame that reaches it.
    const Case cases[] = {
        {0, 0.3f, 1, 18}, {0, 0.6f, 1, 36}, {0, 0.45f, 1, 27},
        {0, 1, 1, 60},    {0, 0, 1, 1},     {0.3f, 0.3f, 18, 36},
    };
    for (const Case& c : cases) {
        // A new engine for each case, so that `frame()` counts from the start again.
        eng::Engine e;
        Node& n = e.scene().create("N");
        std::uint64_t started = 0, ended = 0;
        e.tweens()
            .move_local_y(n, 50, c.duration)
            .set_delay(c.delay)
            .on_start([&] { started = e.frame(); })
            .on_complete([&] { ended = e.frame(); });
        // The limit makes a tween that never completes fail the checks below instead of hanging.
        // The slowest case needs 60 steps. Eighteen steps of 1/60 add up to a shade less than
        // 0.3f, which is about 0.300000012, so a strict comparison on a double clock would end one
        // frame late.
        for (int i = 0; i < 100 && !ended; ++i)
            e.step(1.0 / 60);
        EXPECT_EQ(started, c.start_frame) << c.delay << " + " << c.duration;
        EXPECT_EQ(ended, c.end_frame) << c.delay << " + " << c.duration;
    }
}

TEST_F(TweenTest, DelayIsRespectedAndTheStartValueIsReadWhenItEnds) {
    Node& n = node();
    int started = 0;
    tweens().move_local_x(n, 100, 1).set_ease(eng::ease::linear).set_delay(0.5f).on_start([&] {
        ++started;
    });
    engine.step(0.25);
    EXPECT_EQ(started, 0);
    EXPECT_FLOAT_EQ(n.local_position().x, 0);
    n.set_local_position({60, 0, 0});  // moved by something else during the delay
    engine.step(0.25);
    EXPECT_EQ(started, 1);
    // The delay has used up exactly the time that passed, so the tween has started but not yet
    // moved.
    EXPECT_FLOAT_EQ(n.local_position().x, 60);
    engine.step(0.5);
    // Halfway from 60 to 100 is 80. Had the start value been read when the tween was made, this
    // would be 50.
    EXPECT_FLOAT_EQ(n.local_position().x, 80);
    engine.step(0.5);
    EXPECT_FLOAT_EQ(n.local_position().x, 100);
}

// Degrees in [0, 360), so 360 and 0 compare equal.
float normalized(float deg) {
    // `fmod` keeps the sign of its first argument, so -170 stays -170 here and the next line turns
    // it into 190.
    float d = std::fmod(deg, 360.0f);
    return d < 0 ? d + 360 : d;
}

float angle_gap(float a, float b) {
    // The difference can run the long way round the circle: 359 and 1 differ by 358, and 360 - 358
    // gives the true gap of 2.
    float d = std::fabs(normalized(a) - normalized(b));
    return std::min(d, 360 - d);
}

TEST_F(TweenTest, RotationTakesTheShortestWayAndLandsOnTheTarget) {
    struct Case {
        // `quarter` and `half` are the angles expected after 0.25 and 0.5 of the one-second turn.
        // For 170 to -170 the short way is +20, which gives 175 and 180.
        float from, to, quarter, half;
    };
    // 350 -> 10 goes through 0, not back through 180; 0 -> 270 turns -90.
    const Case cases[] = {
        {350, 10, 355, 0},     {10, 350, 5, 0},      {170, -170, 175, 180},
        {0, 270, 337.5f, 315}, {720, 90, 22.5f, 45},
    };
    for (const Case& c : cases) {
        Node& n = node();
        n.rotation = c.from;
        tweens().rotate_z(n, c.to, 1).set_ease(eng::ease::linear);
        engine.step(0.25);
        EXPECT_LT(angle_gap(n.rotation, c.quarter), 1e-3) << c.from << " -> " << c.to;
        engine.step(0.25);
        EXPECT_LT(angle_gap(n.rotation, c.half), 1e-3) << c.from << " -> " << c.to;
        engine.step(0.5);
        // Compared directly and not through `angle_gap`: the node must end on the number that was
        // asked for, so -170 and not 190, and 90 and not 810.
        EXPECT_FLOAT_EQ(n.rotation, c.to) << c.from << " -> " << c.to;
    }
}

// Three callbacks are registered, but only the first on_start can fire before the nodes go. The
// completion is due at 1 second and the delayed start at 0.5, both after the nodes have been
// destroyed.
TEST_F(TweenTest, DestroyedTargetEndsQuietly) {
    Node& moving = node("Moving");
    Node& waiting = node("Waiting");
    int callbacks = 0;
    tweens().move_local_x(moving, 100, 1).on_start([&] { ++callbacks; });
    tweens().move_local_x(moving, 100, 1).on_complete([&] { ++callbacks; });
    tweens().scale(waiting, {2, 2, 1}, 1).set_delay(0.5f).on_start([&] { ++callbacks; });
    engine.step(0.1);
    ASSERT_EQ(callbacks, 1);
    moving.destroy();
    waiting.destroy();
    engine.step(0.1);  // the nodes live until the end of this frame
    // Long enough to pass every remaining deadline, so a tween that outlived its node would call
    // back here or keep the engine from being idle.
    steps(3, 1);
    EXPECT_EQ(callbacks, 1);
    EXPECT_TRUE(tweens().idle());
}

TEST_F(TweenTest, LongFrameFinishesSeveralSequenceStepsInOrder) {
    Node& a = node("A");
    Node& b = node("B");
    auto& seq = tweens().sequence();
    // `make` builds a tween without running it on its own. The sequence takes it over and starts
    // it when its turn comes.
    seq.append(tweens()
                   .make(TweenKind::local_x, a, {100, 0, 0}, {}, 0.2f)
                   .set_ease(eng::ease::linear)
                   .on_start([&] { log.push_back("a start"); })
                   .on_complete([&] { log.push_back("a done"); }));
    // A call takes no time, so it runs in the same step in which the tween before it ends.
    seq.append_call([&] { log.push_back("call"); });
    seq.append_delay(0.1f);
    seq.append(tweens()
                   .make(TweenKind::local_y, b, {0, 40, 0}, {}, 0.2f)
                   .set_ease(eng::ease::linear)
                   .on_start([&] { log.push_back("b start"); })
                   .on_complete([&] { log.push_back("b done"); }));
    seq.append_call([&] { log.push_back("end"); });

    engine.step(0.35);  // 0.2 + 0.1 and 0.05 carried into the second tween
    EXPECT_EQ(log, (std::vector<std::string>{"a start", "a done", "call", "b start"}));
    EXPECT_FLOAT_EQ(a.local_position().x, 100);
    // The 0.05 seconds left over are a quarter of the 0.2 second tween, and a quarter of 40 is 10.
    EXPECT_NEAR(b.local_position().y, 10, 1e-4);
    engine.step(10);
    EXPECT_EQ(log,
              (std::vector<std::string>{"a start", "a done", "call", "b start", "b done", "end"}));
    EXPECT_FLOAT_EQ(b.local_position().y, 40);
    EXPECT_TRUE(tweens().idle());
}

TEST_F(TweenTest, TweensAndSequencesMadeInCallbacksStartOnTheNextStep) {
    Node& n = node();
    int late_started = 0;
    // The callback adds a tween and a sequence while the engine is still working through its
    // tweens. Both must wait for the next step and take none of the 4.9 seconds left in this one.
    tweens().move_local_x(n, 10, 0.1f).on_complete([&] {
        tweens().move_local_x(n, 110, 1).set_ease(eng::ease::linear).on_start([&] {
            ++late_started;
        });
        tweens().sequence().append_call([&] { log.push_back("late sequence"); });
    });
    engine.step(5);  // enough to finish anything that wrongly ran this step
    EXPECT_FLOAT_EQ(n.local_position().x, 10);
    EXPECT_EQ(late_started, 0);
    EXPECT_TRUE(log.empty());
    engine.step(0.5);
    EXPECT_EQ(late_started, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"late sequence"}));
    // The second tween read its start value of 10 when it began, so half of the way to 110 is 60.
    EXPECT_FLOAT_EQ(n.local_position().x, 60);
}

TEST_F(TweenTest, ColourAlphaAndScaleReachTheirTargets) {
    Node& n = node();
    // The colour belongs to the optional image, so the node is given one before the colour tween
    // is made.
    n.image.emplace();
    n.image->color = {1, 1, 1, 1};
    tweens().color(n, {0, 0.5f, 1, 0}, 1).set_ease(eng::ease::linear);
    tweens().group_alpha(n, 0.2f, 1).set_ease(eng::ease::linear);
    tweens().scale_x(n, 3, 1).set_ease(eng::ease::linear);
    engine.step(0.5);
    EXPECT_EQ(n.image->color, (eng::Color{0.5f, 0.75f, 1, 0.5f}));
    // `group_alpha` was never set on this node. The tween treats that as 1, and halfway from 1 to
    // 0.2 is 0.6.
    EXPECT_FLOAT_EQ(*n.group_alpha, 0.6f);
    EXPECT_FLOAT_EQ(n.local_scale.x, 2);
    EXPECT_FLOAT_EQ(n.local_scale.y, 1);
    engine.step(0.5);
    EXPECT_EQ(n.image->color, (eng::Color{0, 0.5f, 1, 0}));
    EXPECT_FLOAT_EQ(*n.group_alpha, 0.2f);
}

TEST_F(TweenTest, CancelStopsTheNodesTweensWithoutCallbacks) {
    Node& n = node("N");
    Node& other = node("Other");
    int completed = 0;
    tweens().move_local_x(n, 100, 1).on_complete([&] { ++completed; });
    tweens().scale(n, {2, 2, 1}, 1).on_complete([&] { ++completed; });
    tweens().move_local_x(other, 100, 1).on_complete([&] { ++completed; });
    engine.step(0.5);
    // No curve is chosen here, so the halfway value is read from the node and not worked out.
    float x = n.local_position().x;
    // Returns how many tweens were stopped: the move and the scale of this node, but not the move
    // of the other one.
    EXPECT_EQ(tweens().cancel(n), 2);
    engine.step(1);
    EXPECT_EQ(completed, 1);
    // A cancelled tween leaves the value where it was, neither put back nor moved on to the
    // target.
    EXPECT_FLOAT_EQ(n.local_position().x, x);
    EXPECT_FLOAT_EQ(other.local_position().x, 100);
}

// A step appended to a sequence must be one the sequence owns; anything else would never run, or
// run twice. The debug build stops there; a release build leaves it out and says so.
TEST(TweenDeathTest, ASequenceTakesOnlyATweenMadeForIt) {
    // In this style the child process runs the test again from its beginning instead of carrying
    // on from a fork, which suits programs that may have other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas cannot capture and get all they use as
        // arguments.
        void (*misuse)(eng::Engine& engine, eng::Sequence& seq, Node& n);
    };
    const Case cases[] = {
        {"a running tween", [](eng::Engine& e, eng::Sequence& seq,
                               Node& n) { seq.append(e.tweens().move_local_x(n, 10, 1)); }},
        {"the same tween twice",
         [](eng::Engine& e, eng::Sequence& seq, Node& n) {
             eng::Tween& t = e.tweens().make(TweenKind::local_x, n, {10, 0, 0}, {}, 1);
             seq.append(t);
             // The first append is correct and hands the tween to the sequence. Only this second
             // one is refused, which is why one message is expected and not two.
             seq.append(t);
         }},
        {"another engine's tween",
         [](eng::Engine&, eng::Sequence& seq, Node& n) {
             // This engine is gone when the lambda returns, so a sequence that kept the tween
             // would be left pointing into a destroyed engine.
             eng::Engine other;
             seq.append(other.tweens().make(TweenKind::local_x, n, {10, 0, 0}, {}, 1));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eng::Engine engine;
        Node& n = engine.scene().create("N");
        eng::Sequence& seq = engine.tweens().sequence();
        eng::LogCapture log;
        // In a debug build the misuse runs in a child process, which must die with a message
        // matching this text. With NDEBUG it simply runs here, in this process.
        EXPECT_DEBUG_DEATH(c.misuse(engine, seq, n), "TweenEngine::make");
#ifdef NDEBUG
        // Checked only with NDEBUG, since in a debug build the message is written in the child and
        // never reaches this capture.
        EXPECT_EQ(log.count("Sequence::append"), 1);
#endif
    }
}

}  // namespace
