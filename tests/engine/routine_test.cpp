// Routines: when waits land, how stopping tears frames down, waiting on other routines, and the
// handles that starting one gives back.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/behaviour.h"
#include "engine/engine.h"

namespace {

using eng::Routine;
using eng::RoutineHandle;

// Counts live instances, so a test can see exactly when a routine's frame dies.
struct Tracked {
    static inline int alive = 0;
    Tracked() { ++alive; }
    Tracked(const Tracked&) = delete;
    ~Tracked() { --alive; }
};

struct Host : eng::Behaviour {};

class RoutineTest : public ::testing::Test {
  protected:
    RoutineTest() { Tracked::alive = 0; }
    ~RoutineTest() override {
        owned_.reset();
        EXPECT_EQ(Tracked::alive, 0) << "a routine frame outlived its engine";
    }

    Host& host(const char* name = "Host") { return engine.scene().create(name).add<Host>(); }
    void steps(int n, double dt = 1.0 / 60) {
        for (int i = 0; i < n; ++i)
            engine.step(dt);
    }

    std::unique_ptr<eng::Engine> owned_ = std::make_unique<eng::Engine>();
    eng::Engine& engine = *owned_;
};

Routine record_after_wait(double seconds, std::uint64_t& resumed_frame, double& resumed_time) {
    co_await eng::wait(seconds);
    resumed_frame = eng::Engine::current().frame();
    resumed_time = eng::Engine::current().time();
}

// Starts its routine from start(), the way game code does, so the wait is issued mid-frame.
struct WaitOnStart : eng::Behaviour {
    double seconds = 0;
    std::uint64_t resumed_frame = 0;
    double resumed_time = -1;
    void start() override {
        start_routine("Wait", record_after_wait(seconds, resumed_frame, resumed_time));
    }
};

TEST_F(RoutineTest, WaitsLandOnTheFrameWhoseClockReachesThem) {
    struct Case {
        bool mid_frame;  // issued from start() in step 1 (clock = dt) rather than before stepping
        double seconds;
        double dt;
        std::uint64_t frame;  // the engine step that resumes it
    };
    // The clock first reads 0.45 in step 27. Issued mid-frame, 0 still means the next frame,
    // never the one that issued it, and so does any wait that one long frame covers.
    const Case cases[] = {
        {false, 0, 1.0 / 60, 1}, {false, 0.45, 1.0 / 60, 27}, {false, 1.0, 0.25, 4},
        {true, 0, 1.0 / 60, 2},  {true, 0.45, 1.0 / 60, 28},  {true, 1.0, 0.25, 5},
        {true, 0.1, 1.0, 2},
    };
    for (const Case& c : cases) {
        eng::Engine e;
        std::uint64_t frame = 0;
        double time = -1;
        double issued_at = 0;
        if (c.mid_frame) {
            auto& b = e.scene().create("Waiter").add<WaitOnStart>();
            b.seconds = c.seconds;
            for (int i = 0; i < 40 && b.resumed_time < 0; ++i)
                e.step(c.dt);
            frame = b.resumed_frame;
            time = b.resumed_time;
            issued_at = c.dt;
        } else {
            e.scene().create("Host").add<Host>().start_routine(
                "Wait", record_after_wait(c.seconds, frame, time));
            for (int i = 0; i < 40 && time < 0; ++i)
                e.step(c.dt);
        }
        EXPECT_EQ(frame, c.frame) << "wait " << c.seconds << " at dt " << c.dt
                                  << (c.mid_frame ? " from start()" : " before stepping");
        EXPECT_GE(time + 1e-9, issued_at + c.seconds);
    }
}

TEST_F(RoutineTest, EveryPhaseOfAStepSeesTheSameFrameAndClock) {
    struct Probe : eng::Behaviour {
        std::vector<std::uint64_t> frames;
        std::vector<double> times;
        void update(float) override {
            frames.push_back(engine().frame());
            times.push_back(engine().time());
        }
    };
    auto& p = engine.scene().create("Probe").add<Probe>();
    steps(3, 0.5);
    EXPECT_EQ(p.frames, (std::vector<std::uint64_t>{1, 2, 3}));
    EXPECT_EQ(p.times, (std::vector<double>{0.5, 1.0, 1.5}));
    EXPECT_EQ(engine.frame(), 3u);
}

Routine steps_then_ends(std::vector<std::string>& log) {
    log.push_back("first");
    co_await eng::wait(0);
    log.push_back("second");
}

TEST_F(RoutineTest, FirstStepRunsInsideStart) {
    std::vector<std::string> log;
    RoutineHandle r = host().start_routine("R", steps_then_ends(log));
    EXPECT_EQ(log, (std::vector<std::string>{"first"}));
    EXPECT_TRUE(r.running());
    engine.step(1.0 / 60);
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));
    EXPECT_FALSE(r.running());
    EXPECT_EQ(engine.routines().running_count(), 0);
}

Routine hold_local(double seconds, int& resumed) {
    Tracked t;
    co_await eng::wait(seconds);
    ++resumed;
}

Routine hold_local_while_waiting_on(eng::Behaviour& b, int& resumed) {
    Tracked t;
    co_await b.start_routine("Inner", hold_local(10, resumed));
    ++resumed;
}

TEST_F(RoutineTest, StoppingByNameDestroysLocalsAtOnce) {
    Host& h = host();
    int resumed = 0;
    h.start_routine("Sleep", hold_local(10, resumed));
    steps(2);
    ASSERT_EQ(Tracked::alive, 1);
    EXPECT_EQ(h.stop_routines("Sleep"), 1);
    EXPECT_EQ(Tracked::alive, 0);
    steps(700);
    EXPECT_EQ(resumed, 0);
}

TEST_F(RoutineTest, StoppingARoutineThatWaitsOnAnotherDestroysOnlyIt) {
    Host& h = host();
    int resumed = 0;
    h.start_routine("Outer", hold_local_while_waiting_on(h, resumed));
    steps(2);
    ASSERT_EQ(Tracked::alive, 2);
    EXPECT_EQ(h.stop_routines("Outer"), 1);
    EXPECT_EQ(Tracked::alive, 1);  // the inner one keeps going
    EXPECT_EQ(engine.routines().running_count("Inner"), 1);
    steps(700);
    EXPECT_EQ(resumed, 1);  // only the inner one came back
    EXPECT_EQ(Tracked::alive, 0);
}

// The game's countdown ends the game from inside its own loop, and ending the game stops
// the countdown by name.
struct Countdown : eng::Behaviour {
    int seconds_left = 3;
    int ended = 0;
    std::vector<int> shown;
    void end_game() {
        ++ended;
        stop_routines("Countdown");
    }
    Routine run() {
        Tracked t;
        while (true) {
            co_await eng::wait(1);
            --seconds_left;
            if (seconds_left == 0) end_game();
            shown.push_back(seconds_left);  // still runs: the frame dies at the next suspension
        }
    }
    void start() override { start_routine("Countdown", run()); }
};

TEST_F(RoutineTest, RoutineThatStopsItselfDiesAtItsNextSuspension) {
    auto& c = engine.scene().create("Timer").add<Countdown>();
    steps(8, 0.5);  // 3 s of countdown, one more second to prove it stays dead
    EXPECT_EQ(c.ended, 1);
    EXPECT_EQ(c.shown, (std::vector<int>{2, 1, 0}));
    EXPECT_EQ(Tracked::alive, 0);
    EXPECT_EQ(engine.routines().running_count(), 0);
    steps(10, 0.5);
    EXPECT_EQ(c.shown.size(), 3u);
}

Routine finish_after(double seconds, std::vector<std::string>& log, std::uint64_t& frame) {
    co_await eng::wait(seconds);
    log.push_back("inner done");
    frame = eng::Engine::current().frame();
}

Routine await_inner(eng::Behaviour& b, std::vector<std::string>& log, std::uint64_t& inner_frame,
                    std::uint64_t& outer_frame) {
    co_await b.start_routine("Inner", finish_after(0.5, log, inner_frame));
    log.push_back("outer resumed");
    outer_frame = eng::Engine::current().frame();
}

TEST_F(RoutineTest, AwaitingARoutineResumesRightWhenItFinishes) {
    Host& h = host();
    std::vector<std::string> log;
    std::uint64_t inner = 0, outer = 0;
    h.start_routine("Outer", await_inner(h, log, inner, outer));
    steps(40);
    EXPECT_EQ(log, (std::vector<std::string>{"inner done", "outer resumed"}));
    EXPECT_EQ(inner, 30u);
    EXPECT_EQ(outer, inner);
}

TEST_F(RoutineTest, AwaitingAStoppedRoutineResumesOnTheNextFrame) {
    Host& h = host();
    std::vector<std::string> log;
    std::uint64_t inner = 0, outer = 0;
    h.start_routine("Outer", await_inner(h, log, inner, outer));
    steps(3);
    h.stop_routines("Inner");
    EXPECT_TRUE(log.empty());
    engine.step(1.0 / 60);
    EXPECT_EQ(log, (std::vector<std::string>{"outer resumed"}));
    EXPECT_EQ(outer, 4u);
}

Routine ends_at_once(int& ran) {
    ++ran;
    co_return;
}

Routine await_finished(eng::Behaviour& b, RoutineHandle earlier, int& ran, std::vector<int>& log) {
    co_await earlier;  // finished long ago
    log.push_back(1);
    co_await b.start_routine("Quick", ends_at_once(ran));  // finishes inside its start
    log.push_back(2);
}

// A finished routine is not waited for, but the waiter still goes on only on the next frame, so
// whatever the finishing frame destroyed is gone by then.
TEST_F(RoutineTest, AwaitingAFinishedRoutineResumesOnTheNextFrame) {
    Host& h = host();
    int ran = 0;
    RoutineHandle earlier = h.start_routine("Quick", ends_at_once(ran));
    EXPECT_FALSE(earlier.running());
    steps(2);
    std::vector<int> log;
    h.start_routine("Awaiter", await_finished(h, earlier, ran, log));
    EXPECT_TRUE(log.empty());
    engine.step(1.0 / 60);
    EXPECT_EQ(log, (std::vector<int>{1}));
    EXPECT_EQ(ran, 2);
    engine.step(1.0 / 60);
    EXPECT_EQ(log, (std::vector<int>{1, 2}));
    EXPECT_EQ(engine.routines().running_count(), 0);
}

TEST_F(RoutineTest, StopAffectsOnlyThatOwnersRoutinesOfThatName) {
    Host& a = host("A");
    Host& b = host("B");
    int resumed = 0;
    a.start_routine("Spin", hold_local(10, resumed));
    a.start_routine("Spin", hold_local(10, resumed));
    a.start_routine("Glow", hold_local(10, resumed));
    b.start_routine("Spin", hold_local(10, resumed));
    ASSERT_EQ(Tracked::alive, 4);
    EXPECT_EQ(a.stop_routines("Spin"), 2);
    EXPECT_EQ(Tracked::alive, 2);
    EXPECT_EQ(engine.routines().running_count("Spin"), 1);
    EXPECT_EQ(engine.routines().running_count("Glow"), 1);
    EXPECT_EQ(a.stop_routines("Spin"), 0);
    steps(700);
    EXPECT_EQ(resumed, 2);
}

TEST_F(RoutineTest, StoppingAHandleEndsThatRoutineAloneAtOnce) {
    Host& h = host();
    int resumed = 0;
    RoutineHandle first = h.start_routine("Spin", hold_local(10, resumed));
    RoutineHandle second = h.start_routine("Spin", hold_local(10, resumed));
    steps(2);
    ASSERT_EQ(Tracked::alive, 2);
    first.stop();
    EXPECT_EQ(Tracked::alive, 1) << "its locals die inside stop()";
    EXPECT_FALSE(first.running());
    EXPECT_TRUE(second.running()) << "same owner, same name, still going";
    first.stop();
    EXPECT_EQ(Tracked::alive, 1);
    steps(700);
    EXPECT_EQ(resumed, 1);
    EXPECT_FALSE(second.running());
    // Ids are never reused: an ended handle does not reach the routine that came after it.
    RoutineHandle third = h.start_routine("Spin", hold_local(10, resumed));
    second.stop();
    EXPECT_TRUE(third.running());
    EXPECT_EQ(Tracked::alive, 1);
}

Routine await_other(RoutineHandle other, std::vector<std::uint64_t>& resumed_frames) {
    co_await other;
    resumed_frames.push_back(eng::Engine::current().frame());
}

// As with stopping by name: a stopped routine's waiter goes on at the next frame, not inside
// stop().
TEST_F(RoutineTest, AwaitingAStoppedHandleResumesOnTheNextFrame) {
    Host& h = host();
    int resumed = 0;
    RoutineHandle inner = h.start_routine("Inner", hold_local(10, resumed));
    std::vector<std::uint64_t> frames;
    h.start_routine("Outer", await_other(inner, frames));
    steps(3);
    inner.stop();
    EXPECT_TRUE(frames.empty());
    steps(2);
    EXPECT_EQ(frames, (std::vector<std::uint64_t>{4}));
    EXPECT_EQ(resumed, 0);
}

TEST_F(RoutineTest, AHandleOutlivesItsOwnerAndItsEngine) {
    int resumed = 0;
    eng::Node& n = engine.scene().create("Doomed");
    RoutineHandle owned = n.add<Host>().start_routine("Sleep", hold_local(10, resumed));
    n.destroy();
    engine.step(1.0 / 60);
    EXPECT_FALSE(owned.running());
    owned.stop();

    auto first = std::make_unique<eng::Engine>();
    RoutineHandle late =
        first->scene().create("Host").add<Host>().start_routine("Sleep", hold_local(10, resumed));
    ASSERT_TRUE(late.running());
    first.reset();
    EXPECT_EQ(Tracked::alive, 0);
    EXPECT_FALSE(late.running());
    late.stop();
    // Another engine, perhaps where the first one was, gives out the same ids to other routines.
    auto second = std::make_unique<eng::Engine>();
    Host& h = second->scene().create("Host").add<Host>();
    for (std::uint64_t id = 0; id <= late.id(); ++id)
        h.start_routine("Sleep", hold_local(10, resumed));
    EXPECT_FALSE(late.running());
    late.stop();
    EXPECT_EQ(second->routines().running_count(), static_cast<int>(late.id()) + 1);
}

Routine tick_forever(int& ticks) {
    Tracked t;
    while (true) {
        co_await eng::wait(0);
        ++ticks;
    }
}

TEST_F(RoutineTest, RoutinesOfADestroyedNodeDieAtTheEndOfTheFrame) {
    eng::Node& n = engine.scene().create("Doomed");
    Host& h = n.add<Host>();
    int ticks = 0;
    h.start_routine("Tick", tick_forever(ticks));
    steps(2);
    EXPECT_EQ(ticks, 2);
    n.destroy();
    EXPECT_EQ(Tracked::alive, 1);  // not before the end of the frame
    engine.step(1.0 / 60);
    EXPECT_EQ(ticks, 3);  // the node lived through that frame
    EXPECT_EQ(Tracked::alive, 0);
    EXPECT_EQ(engine.routines().running_count(), 0);
    steps(3);
    EXPECT_EQ(ticks, 3);
}

TEST_F(RoutineTest, InvokeCallsOnceOnTheFrameThatReachesTheDelay) {
    Host& h = host();
    std::vector<std::uint64_t> calls;
    h.invoke(0.5f, [&] { calls.push_back(engine.frame()); });
    steps(20, 0.1);
    EXPECT_EQ(calls, (std::vector<std::uint64_t>{5}));
    EXPECT_EQ(engine.routines().running_count(), 0);
}

// Frames where every routine sleeps are skipped quickly; whatever starts or ends meanwhile, from
// outside a routine too, must still wake on its own frame.
TEST_F(RoutineTest, WaitsIssuedWhileAnotherSleepsLandOnTheirOwnFrames) {
    Host& h = host();
    std::uint64_t long_frame = 0, short_frame = 0, after_frame = 0;
    double long_time = -1, short_time = -1, after_time = -1;
    h.start_routine("Long", record_after_wait(1.0, long_frame, long_time));
    steps(5);
    h.start_routine("Short", record_after_wait(0.05, short_frame, short_time));
    steps(10);
    EXPECT_EQ(short_frame, 8u) << "started at frame 5, three frames on";
    // A quiet stretch again, then the sleeper is stopped and another takes its place.
    EXPECT_EQ(h.stop_routines("Long"), 1);
    h.start_routine("After", record_after_wait(0.1, after_frame, after_time));
    steps(60);
    EXPECT_EQ(long_frame, 0u);
    EXPECT_EQ(after_frame, 21u);
}

TEST_F(RoutineTest, IdleLoopKnowsWhenTheNextRoutineWakes) {
    Host& h = host();
    int resumed = 0;
    EXPECT_LT(engine.routines().next_wake_in(), 0);
    h.start_routine("Later", hold_local(2, resumed));
    EXPECT_DOUBLE_EQ(engine.routines().next_wake_in(), 2);
    EXPECT_FALSE(engine.animating());
    h.start_routine("Soon", hold_local(0, resumed));
    EXPECT_TRUE(engine.animating());
    engine.step(0.5);
    EXPECT_DOUBLE_EQ(engine.routines().next_wake_in(), 1.5);
}

}  // namespace
