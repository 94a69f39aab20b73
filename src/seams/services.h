#pragma once
// Seam to the online game services: sign-in, leaderboard, achievements. The desktop build and
// the tests provide their own. Completions never run inside the call that asked: they are posted
// to the main-thread queue and arrive at the top of a later frame, as a real service's would.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/lifetime.h"
#include "engine/main_thread.h"

namespace eng {

class GameServices {
  public:
    virtual ~GameServices() = default;
    virtual void activate() = 0;  // make this the default social service
    virtual void authenticate(std::function<void(bool)> done) = 0;
    virtual std::string local_user_name() = 0;  // empty while nobody is signed in
    virtual void report_score(std::int64_t score, std::string_view leaderboard,
                              std::function<void(bool)> done) = 0;
    virtual void report_progress(std::string_view achievement, double percent) = 0;
    virtual void show_leaderboard() = 0;
    virtual void show_achievements() = 0;
};

// Records every call; sign-in succeeds on the next frame unless told otherwise.
class RecordingGameServices final : public GameServices {
  public:
    explicit RecordingGameServices(MainThreadQueue& main_thread) : main_thread_(&main_thread) {}

    struct ScoreReport {
        std::int64_t score;
        std::string leaderboard;
    };
    struct Progress {
        std::string achievement;
        double percent;
    };

    void activate() override { ++activations; }
    void authenticate(std::function<void(bool)> done) override {
        ++sign_ins;
        main_thread_->post(life_.guard([this, ok = sign_in_succeeds, done = std::move(done)] {
            if (ok) user_name = "player";
            if (done) done(ok);
        }));
    }
    std::string local_user_name() override { return user_name; }
    void report_score(std::int64_t score, std::string_view board,
                      std::function<void(bool)> done) override {
        scores.push_back({score, std::string(board)});
        if (done) main_thread_->post(life_.guard([done = std::move(done)] { done(true); }));
    }
    void report_progress(std::string_view id, double percent) override {
        progress.push_back({std::string(id), percent});
    }
    void show_leaderboard() override { ++leaderboard_shown; }
    void show_achievements() override { ++achievements_shown; }

    bool sign_in_succeeds = true;
    std::string user_name;
    int activations = 0, sign_ins = 0, leaderboard_shown = 0, achievements_shown = 0;
    std::vector<ScoreReport> scores;
    std::vector<Progress> progress;

  private:
    MainThreadQueue* main_thread_;
    Lifetime life_;  // the completions of a client that was replaced do not land
};

}  // namespace eng
