#pragma once
// Seam to the online game services: sign-in, leaderboard, achievements. The desktop build and
// the tests provide their own; completions always arrive on the main thread.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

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

// Records every call; sign-in succeeds at once unless told otherwise.
class RecordingGameServices final : public GameServices {
  public:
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
        if (sign_in_succeeds) user_name = "player";
        if (done) done(sign_in_succeeds);
    }
    std::string local_user_name() override { return user_name; }
    void report_score(std::int64_t score, std::string_view board,
                      std::function<void(bool)> done) override {
        scores.push_back({score, std::string(board)});
        if (done) done(true);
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
};

}  // namespace eng
