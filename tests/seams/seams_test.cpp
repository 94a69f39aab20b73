// The main-thread queue, the lifetime guard and the seams bundle: how work from outside reaches
// the frame loop, and why it cannot reach a controller that is gone.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/behaviour.h"
#include "engine/engine.h"
#include "seams/seams.h"

namespace {

// Leaves a mark in the shared list on each update, so a test can see where posted work falls
// within a frame. The pointer starts null and update() uses it unchecked, so it must be set before
// the first step.
struct Host : eng::Behaviour {
    std::vector<std::string>* seen = nullptr;
    void update(float) override { seen->push_back("update"); }
};

// One engine and the seams built on its queue. services() looks the client up again on each call,
// so after an install it returns the new client and not a stale reference.
class SeamsTest : public ::testing::Test {
  protected:
    void step() { engine.step(1.0 / 60); }
    eng::RecordingGameServices& services() {
        return dynamic_cast<eng::RecordingGameServices&>(seams.game_services());
    }

    // Declared before the seams because they are built from its queue, which must also outlive
    // them.
    eng::Engine engine;
    eng::Seams seams{engine.main_thread()};
};

TEST_F(SeamsTest, PostedWorkRunsAtTheTopOfTheNextStepInOrder) {
    std::vector<std::string> seen;
    engine.scene().create("host").add<Host>().seen = &seen;
    // Runs the host's first frame now, and the list is cleared afterwards, so that only the frame
    // under test is recorded.
    step();  // the host's start
    seen.clear();

    engine.post([&] { seen.push_back("first"); });
    engine.post([&] { seen.push_back("second"); });
    EXPECT_TRUE(seen.empty()) << "never inside the call that posts";
    EXPECT_TRUE(engine.animating()) << "a sleeping frame loop must come round for it";
    step();
    // Posted work comes before the behaviours' updates, so an update already sees the results that
    // arrived since the last frame.
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "second", "update"}));
    EXPECT_FALSE(engine.animating());
}

TEST_F(SeamsTest, WorkPostedByPostedWorkWaitsForTheNextStep) {
    std::vector<std::uint64_t> frames;
    // The closure posts itself by name, which needs a declared std::function captured by
    // reference. It has to outlive the steps below, as the queued copies refer back to it.
    std::function<void()> again = [&] {
        frames.push_back(engine.frame());
        if (frames.size() < 3) engine.post(again);
    };
    engine.post(again);
    for (int i = 0; i < 5; ++i)
        step();
    // A queue that ran until it was empty would give 1, 1, 1. Work posted during a drain waits
    // instead, so a task that keeps reposting itself cannot hold up a frame.
    EXPECT_EQ(frames, (std::vector<std::uint64_t>{1, 2, 3}));
}

TEST_F(SeamsTest, PostsFromOtherThreadsAllArriveEachThreadInItsOwnOrder) {
    constexpr int kThreads = 4, kEach = 500;
    // Only posted closures write to these lists, and those run on the main thread inside step(),
    // so the lists need no lock. The workers do nothing but post.
    std::vector<std::vector<int>> got(kThreads);
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t)
        workers.emplace_back([&, t] {
            // t and i are captured by value because the closure runs after the loop has moved on,
            // perhaps after the worker has ended.
            for (int i = 0; i < kEach; ++i)
                engine.post([&got, t, i] { got[static_cast<std::size_t>(t)].push_back(i); });
        });
    // The main thread keeps stepping while the workers post, as the frame loop would.
    for (int i = 0; i < 50; ++i)
        step();
    for (auto& w : workers)
        w.join();
    // Workers may still be posting after the fiftieth step. Once they are joined nothing more can
    // arrive, so a single step delivers the remainder.
    step();
    for (int t = 0; t < kThreads; ++t) {
        // Each list must hold exactly 0 to 499 in order. How the four threads interleave is left
        // open, because the queue promises order only within a thread.
        ASSERT_EQ(got[static_cast<std::size_t>(t)].size(), std::size_t{kEach}) << t;
        for (int i = 0; i < kEach; ++i)
            ASSERT_EQ(got[static_cast<std::size_t>(t)][static_cast<std::size_t>(i)], i) << t;
    }
}

TEST_F(SeamsTest, AWakeHookHearsTheFirstPostOfEachBatchUntilItIsCleared) {
    int wakes = 0;
    engine.main_thread().set_wake([&] { ++wakes; });
    // Joining at once puts this post before the next one and makes the plain int counter fit to
    // read here, even though the hook may run on the posting thread.
    std::thread([&] { engine.post([] {}); }).join();
    engine.post([] {});
    EXPECT_EQ(wakes, 1) << "one wake brings the loop round for both";
    step();
    // The step emptied the queue, so this post starts a new batch and wakes the loop a second
    // time.
    engine.post([] {});
    EXPECT_EQ(wakes, 2);
    step();
    engine.main_thread().set_wake(nullptr);
    engine.post([] {});
    EXPECT_EQ(wakes, 2);
}

// A controller waiting on an outside client. Its handlers touch its own members, so a call that
// reached it after its destruction would be a use after free (ASan runs this suite too).
struct Waiter : eng::Behaviour {
    std::vector<std::string>* log = nullptr;
    std::string name;
    void ask(eng::GameServices& services) {
        services.authenticate(
            guard([this](bool ok) { log->push_back(name + (ok ? " in" : " out")); }));
    }
    // The closure holds a bare this without a guard, so it relies on invoke() dropping the delayed
    // call together with the behaviour.
    void later(float seconds) {
        invoke(seconds, [this] { log->push_back(name + " later"); });
    }
    // Returns the guarded call itself, so a test can ask whether it is still alive as well as post
    // it.
    auto late() {
        return guard([this] { log->push_back(name + " posted"); });
    }
};

class GuardTest : public SeamsTest {
  protected:
    // The scene owns the behaviour and the caller gets a reference, which must not be used once
    // the node has been destroyed and flushed. The log is set before anything is asked, because
    // the handlers write through it unchecked.
    Waiter& waiter(const char* name) {
        Waiter& w = engine.scene().create(name).add<Waiter>();
        w.log = &log;
        w.name = name;
        return w;
    }
    std::vector<std::string> log;
};

TEST_F(GuardTest, GuardedCallsRunWhileTheirBehaviourLives) {
    Waiter& w = waiter("w");
    w.ask(seams.game_services());
    w.later(0.5f);
    engine.post(w.late());
    step();
    EXPECT_EQ(log, (std::vector<std::string>{"w in", "w posted"}));
    // Half a second is 30 frames at 60 a second. With the step above this makes 41, well past the
    // delay whatever the rounding.
    for (int i = 0; i < 40; ++i)
        step();
    EXPECT_EQ(log, (std::vector<std::string>{"w in", "w posted", "w later"}));
}

TEST_F(GuardTest, NothingGuardedRunsAfterItsBehaviourIsDestroyed) {
    // Destroyed during a frame: it lives to the end of that frame, so what lands first still runs.
    Waiter& dying = waiter("dying");
    dying.ask(seams.game_services());
    engine.post(dying.late());
    dying.later(0.2f);
    // destroy() only marks the node. The step delivers the two queued answers before removing it,
    // while the call due after 0.2 s, about 12 frames, never gets its turn.
    dying.node().destroy();
    step();
    EXPECT_EQ(log, (std::vector<std::string>{"dying in", "dying posted"}));

    // Gone before its answers land: none of them runs, the delayed call neither.
    log.clear();
    Waiter& gone = waiter("gone");
    gone.ask(seams.game_services());
    gone.later(0.2f);
    auto stale = gone.late();
    EXPECT_TRUE(stale.alive());
    gone.node().destroy();
    // Removes the node now rather than at the end of a frame, so the answers already queued find
    // it gone.
    engine.scene().flush_destroyed();
    EXPECT_FALSE(stale.alive());
    // Posting a dead call is allowed: it takes its place in the queue and does nothing when its
    // turn comes. The 30 steps cover half a second, so the 0.2 s call would have shown up too.
    engine.post(stale);
    for (int i = 0; i < 30; ++i)
        step();
    EXPECT_EQ(log, std::vector<std::string>{});
    EXPECT_EQ(services().sign_ins, 2) << "the client was asked; only the answer was dropped";
}

// If copying a behaviour also copied the state behind its guards, destroying the original would
// silence the copy's calls, or the copy would keep the original's alive. Each must follow its own
// owner.
TEST_F(GuardTest, ACopiedBehaviourHasALifeOfItsOwn) {
    struct Copied : eng::Copyable<Copied> {
        int calls = 0;
    };
    eng::Node& original = engine.scene().create("original");
    Copied& a = original.add<Copied>();
    auto call_a = a.guard([&a] { ++a.calls; });
    eng::Node& copy = engine.scene().instantiate(original);
    Copied& b = *copy.get<Copied>();
    auto call_b = b.guard([&b] { ++b.calls; });
    original.destroy();
    engine.scene().flush_destroyed();
    // Only the guard may be used from here on, since the behaviour that a refers to has been
    // destroyed.
    EXPECT_FALSE(call_a.alive());
    ASSERT_TRUE(call_b.alive()) << "the copy does not share the original's guard";
    call_b();
    EXPECT_EQ(b.calls, 1);
}

TEST_F(SeamsTest, RecordingServicesAnswerThroughTheQueue) {
    struct Case {
        bool succeeds;
        std::string user_after;
    };
    for (const Case& c : {Case{true, "player"}, Case{false, ""}}) {
        SCOPED_TRACE(c.succeeds);
        // Each case gets its own engine and clients, so the counts and the queue start empty and
        // nothing carries over from the case before.
        eng::Engine fresh;
        eng::Seams fresh_seams{fresh.main_thread()};
        auto& s = dynamic_cast<eng::RecordingGameServices&>(fresh_seams.game_services());
        s.sign_in_succeeds = c.succeeds;
        std::vector<std::string> heard;
        s.authenticate([&](bool ok) { heard.push_back(ok ? "signed in" : "refused"); });
        s.report_score(120, "board", [&](bool ok) { heard.push_back(ok ? "posted" : "lost"); });
        EXPECT_TRUE(heard.empty());
        EXPECT_EQ(s.local_user_name(), "") << "nobody is signed in before the answer";
        EXPECT_EQ(s.sign_ins, 1);
        ASSERT_EQ(s.scores.size(), 1u) << "the request itself is recorded at once";
        fresh.step(1.0 / 60);
        // The score is answered with "posted" even when sign-in is refused, so the double treats
        // the two requests as independent.
        EXPECT_EQ(heard,
                  (std::vector<std::string>{c.succeeds ? "signed in" : "refused", "posted"}));
        EXPECT_EQ(s.local_user_name(), c.user_after);
    }
}

TEST_F(SeamsTest, AReplacedClientsAnswersDoNotLand) {
    bool answered = false;
    services().authenticate([&](bool) { answered = true; });
    // The request above is still queued when its client is replaced. Its answer must be dropped
    // with the old client, or the game would hear from a service it no longer uses.
    seams.game_services.install(std::make_unique<eng::RecordingGameServices>(engine.main_thread()));
    step();
    EXPECT_FALSE(answered);
    EXPECT_EQ(services().sign_ins, 0) << "the new client starts clean";

    // Installing nothing keeps the client in place, as a failed open must.
    eng::GameServices* before = &seams.game_services();
    seams.game_services.install(nullptr);
    EXPECT_EQ(&seams.game_services(), before);
}

}  // namespace
