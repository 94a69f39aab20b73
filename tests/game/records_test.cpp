// The process-wide flags, the achievement markers and their keys, the preference keys, the
// integer parser for stored text, and the services object that reports achievements.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game_fixture.h"
#include "platform/log.h"
#include "records/entity.h"
#include "records/extention_methods.h"
#include "records/pref_keys.h"
#include "services/global.h"
#include "services/gpgs_ids.h"

namespace tess {
namespace {

using test::GameScene;
using test::GameSceneSetup;

// --- the flags ------------------------------------------------------------------------------

struct Flag {
    const char* name;
    bool* value;
    bool start;
};
struct Count {
    const char* name;
    int* value;
};

const std::vector<Flag>& Flags() {
    static const std::vector<Flag> flags = {
        {"continue_flag", &Entity::continue_flag, true},
        {"IsGameEnd", &Entity::IsGameEnd, false},
        {"IsRateUs", &Entity::IsRateUs, false},
        {"IsSound", &Entity::IsSound, true},
        {"IsPause", &Entity::IsPause, false},
        {"IsPlaying", &Entity::IsPlaying, false},
        {"IsQuitPop", &Entity::IsQuitPop, false},
        {"IsSelectingReward", &Entity::IsSelectingReward, false},
        {"IsSavePop", &Entity::IsSavePop, false},
        {"google_login_flag", &Entity::google_login_flag, true},
        {"admob_banner_flag", &Entity::admob_banner_flag, true},
        {"admob_InterstitialAd_flag", &Entity::admob_InterstitialAd_flag, true},
        {"admob_rewardAd_flag", &Entity::admob_rewardAd_flag, true},
        {"IsCross", &Entity::IsCross, true},
    };
    return flags;
}

// Every counter starts at 0, the markers included; each marker is named after its key.
const std::vector<Count>& Counts() {
    static const std::vector<Count> counts = {
        {"BestScoreCount", &Entity::BestScoreCount},
        {"IsRateUsAble", &Entity::IsRateUsAble},
        {"admob_InterstitialAd_counter", &Entity::admob_InterstitialAd_counter},
        {"Achievement_first_move", &Entity::Achievement_first_move},
        {"Achievement_100_points", &Entity::Achievement_100_points},
        {"Achievement_200_points", &Entity::Achievement_200_points},
        {"Achievement_300_points", &Entity::Achievement_300_points},
        {"Achievement_500_points", &Entity::Achievement_500_points},
        {"Achievement_1000_points", &Entity::Achievement_1000_points},
        {"Achievement_2000_points", &Entity::Achievement_2000_points},
        {"Achievement_3000_points", &Entity::Achievement_3000_points},
        {"Achievement_5000_points", &Entity::Achievement_5000_points},
        {"Achievement_10000_points", &Entity::Achievement_10000_points},
        {"Achievement_20000_points", &Entity::Achievement_20000_points},
        {"Achievement_30000_points", &Entity::Achievement_30000_points},
        {"Achievement_50000_points", &Entity::Achievement_50000_points},
        {"Achievement_100000_points", &Entity::Achievement_100000_points},
        {"Achievement_200000_points", &Entity::Achievement_200000_points},
        {"Achievement_300000_points", &Entity::Achievement_300000_points},
        {"Achievement_500000_points", &Entity::Achievement_500000_points},
        {"Achievement_1000000_points", &Entity::Achievement_1000000_points},
    };
    return counts;
}
constexpr std::size_t kFirstMarker = 3;  // Counts()[3..] are the 18 markers

struct Snapshot {
    std::vector<bool> flags;
    std::vector<int> counts;
};
Snapshot Take() {
    Snapshot s;
    for (const Flag& f : Flags())
        s.flags.push_back(*f.value);
    for (const Count& c : Counts())
        s.counts.push_back(*c.value);
    return s;
}

// Taken while the program loads, before any test runs: the values a fresh process starts with.
const Snapshot kAtLoad = Take();

void ExpectStartValues(const Snapshot& s) {
    for (std::size_t i = 0; i < Flags().size(); ++i)
        EXPECT_EQ(s.flags[i], Flags()[i].start) << Flags()[i].name;
    for (std::size_t i = 0; i < Counts().size(); ++i)
        EXPECT_EQ(s.counts[i], 0) << Counts()[i].name;
}

TEST(EntityFlags, ProcessStartsWithTheStartValues) {
    ExpectStartValues(kAtLoad);
}

TEST(EntityFlags, ResetRestoresEveryStartValue) {
    for (const Flag& f : Flags())
        *f.value = !f.start;
    for (const Count& c : Counts())
        *c.value = 10;
    Entity::Reset();
    ExpectStartValues(Take());
}

// --- the markers and their keys -------------------------------------------------------------

class MarkerKey : public ::testing::TestWithParam<std::size_t> {};

// Only this marker's key is stored: only this marker reads it, as the controller is created.
TEST_P(MarkerKey, ControllerCreationLoadsEachMarkerFromItsOwnKey) {
    const Count& mine = Counts()[GetParam()];
    GameScene game(
        {.before_build = [&](eng::Engine& e) { e.seams().prefs().set_int(mine.name, 10); },
         .first_frame = false});
    for (std::size_t i = kFirstMarker; i < Counts().size(); ++i)
        EXPECT_EQ(*Counts()[i].value, i == GetParam() ? 10 : 0) << Counts()[i].name;
}

INSTANTIATE_TEST_SUITE_P(All, MarkerKey, ::testing::Range(kFirstMarker, std::size_t{21}),
                         [](const auto& info) { return std::string(Counts()[info.param].name); });

TEST(MarkerKeys, TableCoversEveryScoreMarkerRising) {
    const auto& table = ScoreAchievements();
    ASSERT_EQ(table.size() + 1, Counts().size() - kFirstMarker);
    for (std::size_t i = 0; i < table.size(); ++i) {
        const Count& want = Counts()[kFirstMarker + 1 + i];
        EXPECT_EQ(table[i].marker, want.value) << want.name;
        EXPECT_EQ(std::string_view(table[i].key), want.name);
        if (i > 0) {
            EXPECT_LT(table[i - 1].threshold, table[i].threshold);
        }
    }
}

TEST(MarkerKeys, OddStoredMarkerIsNamedInALogLineAndKept) {
    eng::LogCapture log;
    GameScene game({.before_build =
                        [](eng::Engine& e) {
                            e.seams().prefs().set_int("Achievement_300_points", 7);
                            e.seams().prefs().set_int("Achievement_100_points", 10);
                        },
                    .first_frame = false});
    EXPECT_TRUE(log.has_warning("Achievement_300_points"));
    EXPECT_FALSE(log.has_warning("Achievement_100_points"));
    EXPECT_EQ(Entity::Achievement_300_points, 7);
    EXPECT_EQ(game.prefs().get_int("Achievement_300_points"), 7) << "the stored value stays";
    game.h.global->RecordAchievement(400);
    EXPECT_EQ(game.services().progress.size(), 1u) << "only 200 was still to report";
}

// --- preference keys ------------------------------------------------------------------------

TEST(PrefKeyNames, PerModeKeysAndFixedKeys) {
    struct ModeKeys {
        GameMode mode;
        const char* best;
        const char* last;
    };
    for (const ModeKeys& m : {ModeKeys{GameMode::classic, "bestscore_classic", "lastscore_classic"},
                              ModeKeys{GameMode::plus, "bestscore_plus", "lastscore_plus"},
                              ModeKeys{GameMode::bomb, "bestscore_bomb", "lastscore_bomb"},
                              ModeKeys{GameMode::hexa, "bestscore_hexa", "lastscore_hexa"},
                              ModeKeys{GameMode::timer, "bestscore_timer", "lastscore_timer"}}) {
        EXPECT_EQ(PrefKeys::bestscore(m.mode), m.best);
        EXPECT_EQ(PrefKeys::lastscore(m.mode), m.last);
    }
    EXPECT_EQ(PrefKeys::latest, "latest");
    EXPECT_EQ(PrefKeys::rateus, "rateus");
    EXPECT_EQ(PrefKeys::GameData, "GameData");
    EXPECT_EQ(PrefKeys::lastMoveData, "lastMoveData");
    EXPECT_EQ(PrefKeys::CrossData, "CrossData");
    EXPECT_EQ(PrefKeys::Achievement_first_move, "Achievement_first_move");
}

TEST(PrefKeyNames, AbsentKeysReadZeroAndEmptyText) {
    GameScene game;
    eng::PrefStore& prefs = game.engine.seams().prefs();
    for (std::string key : {PrefKeys::bestscore(GameMode::classic),
                            PrefKeys::lastscore(GameMode::bomb), std::string(PrefKeys::latest),
                            std::string(PrefKeys::rateus), std::string("Achievement_500_points")})
        EXPECT_EQ(prefs.get_int(key), 0) << key;
    for (std::string_view key : {PrefKeys::GameData, PrefKeys::lastMoveData, PrefKeys::CrossData})
        EXPECT_EQ(prefs.get_string(key), "") << key;
}

// --- reading stored integers ----------------------------------------------------------------

struct ParseIntCase {
    std::optional<std::string_view> text;
    std::optional<int> value;  // none: the default comes back
};

void PrintTo(const ParseIntCase& c, std::ostream* os) {
    if (c.text)
        *os << '"' << *c.text << '"';
    else
        *os << "(absent)";
}

class TryParseIntTest : public ::testing::TestWithParam<ParseIntCase> {};

TEST_P(TryParseIntTest, ValueOrTheCallersDefault) {
    const auto& c = GetParam();
    for (int fallback : {-1, 77}) {
        int want = c.value.value_or(fallback);
        EXPECT_EQ(ExtentionMethods::TryParseInt(c.text, fallback), want) << "default " << fallback;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, TryParseIntTest,
    ::testing::Values(
        ParseIntCase{"0", 0}, ParseIntCase{"42", 42}, ParseIntCase{"-42", -42},
        ParseIntCase{"+42", 42}, ParseIntCase{"007", 7}, ParseIntCase{"-0", 0},
        ParseIntCase{"  42  ", 42}, ParseIntCase{"\t-7\r\n", -7},
        ParseIntCase{"2147483647", INT_MAX}, ParseIntCase{"-2147483648", INT_MIN},
        ParseIntCase{"00000000000000000000012", 12}, ParseIntCase{std::nullopt, std::nullopt},
        ParseIntCase{"2147483648", std::nullopt}, ParseIntCase{"-2147483649", std::nullopt},
        ParseIntCase{"99999999999999999999999", std::nullopt}, ParseIntCase{"12a", std::nullopt},
        ParseIntCase{"a12", std::nullopt}, ParseIntCase{"", std::nullopt},
        ParseIntCase{"   ", std::nullopt}, ParseIntCase{"+", std::nullopt},
        ParseIntCase{"-", std::nullopt}, ParseIntCase{" 1 2", std::nullopt},
        ParseIntCase{"+-1", std::nullopt}, ParseIntCase{"--1", std::nullopt},
        ParseIntCase{"- 1", std::nullopt}, ParseIntCase{"1.0", std::nullopt},
        ParseIntCase{"1e3", std::nullopt}, ParseIntCase{"0x10", std::nullopt}));

// --- the services object --------------------------------------------------------------------

struct RecordCase {
    const char* what;
    std::vector<const char*> marked;  // keys stored as 10 before the game starts
    std::vector<int> scores;          // RecordAchievement calls, in order
    std::vector<int> reported;        // thresholds reported, in order
};

void PrintTo(const RecordCase& c, std::ostream* os) {
    *os << c.what;
}

class RecordAchievementTest : public ::testing::TestWithParam<RecordCase> {};

const std::vector<int> kThresholds = {100,    200,    300,    500,    1000,   2000,
                                      3000,   5000,   10000,  20000,  30000,  50000,
                                      100000, 200000, 300000, 500000, 1000000};

TEST_P(RecordAchievementTest, ReportsEachReachedUnmarkedThresholdOnce) {
    const RecordCase& c = GetParam();
    GameScene game({.before_build = [&c](eng::Engine& e) {
        for (const char* key : c.marked)
            e.seams().prefs().set_int(key, 10);
    }});
    for (int score : c.scores)
        game.h.global->RecordAchievement(score);

    std::vector<std::string> want;
    for (int t : c.reported)
        want.push_back(GPGSIds::ScoreAchievementId(t));
    std::vector<std::string> got;
    for (const auto& p : game.services().progress) {
        got.push_back(p.achievement);
        EXPECT_EQ(p.percent, 100.0);
    }
    EXPECT_EQ(got, want);

    for (std::size_t i = 0; i < kThresholds.size(); ++i) {
        const Count& m = Counts()[kFirstMarker + 1 + i];
        bool reported =
            std::find(c.reported.begin(), c.reported.end(), kThresholds[i]) != c.reported.end();
        bool was_marked = std::find_if(c.marked.begin(), c.marked.end(), [&](const char* k) {
                              return std::string_view(k) == m.name;
                          }) != c.marked.end();
        EXPECT_EQ(*m.value, reported || was_marked ? 10 : 0) << m.name;
        EXPECT_EQ(game.prefs().has(m.name), reported || was_marked) << m.name;
        if (reported) {
            EXPECT_EQ(game.prefs().get_int(m.name), 10) << m.name;
        }
    }
}

const std::vector<int> kAll = kThresholds;
const std::vector<int> kAllButTop(kThresholds.begin(), kThresholds.end() - 1);

INSTANTIATE_TEST_SUITE_P(
    Scores, RecordAchievementTest,
    ::testing::Values(
        RecordCase{"250 reports 100 then 200", {}, {250}, {100, 200}},
        RecordCase{"a later 250 reports nothing", {}, {250, 250}, {100, 200}},
        RecordCase{"99 reports nothing", {}, {99}, {}},
        RecordCase{"0 reports nothing", {}, {0}, {}},
        RecordCase{"a negative score reports nothing", {}, {-500}, {}},
        RecordCase{"exactly a threshold reaches it", {}, {100}, {100}},
        RecordCase{
            "a higher score reports only the new ones", {}, {250, 600}, {100, 200, 300, 500}},
        RecordCase{"a stored marker is skipped", {"Achievement_200_points"}, {350}, {100, 300}},
        RecordCase{"stored markers below a gap",
                   {"Achievement_100_points", "Achievement_200_points"},
                   {250, 300},
                   {300}},
        RecordCase{"one under the top", {}, {999999}, kAllButTop},
        RecordCase{"exactly 1000000 reports every one", {}, {1000000}, kAll},
        RecordCase{"the largest score", {}, {INT_MAX}, kAll}));

TEST(GlobalFirstMove, ReportsOnceAndStoresTheMarker) {
    GameScene game;
    Global& g = *game.h.global;
    eng::LogCapture log;
    g.RecordFirstAchievement();
    g.RecordFirstAchievement();
    ASSERT_EQ(game.services().progress.size(), 1u);
    EXPECT_EQ(game.services().progress[0].achievement, GPGSIds::achievement_first_move);
    EXPECT_EQ(game.services().progress[0].percent, 100.0);
    EXPECT_EQ(Entity::Achievement_first_move, 10);
    EXPECT_EQ(game.prefs().get_int("Achievement_first_move"), 10);
}

TEST(GlobalFirstMove, StoredMarkerMeansAlreadyReported) {
    GameScene game({.before_build = [](eng::Engine& e) {
        e.seams().prefs().set_int("Achievement_first_move", 10);
    }});
    game.h.global->RecordFirstAchievement();
    EXPECT_TRUE(game.services().progress.empty());
}

TEST(GlobalBoard, BestScoreGoesToTheLeaderboard) {
    GameScene game;
    game.h.global->RecordBoard(4321);
    ASSERT_EQ(game.services().scores.size(), 1u);
    EXPECT_EQ(game.services().scores[0].score, 4321);
    EXPECT_EQ(game.services().scores[0].leaderboard, GPGSIds::leaderboard_best_score);
}

TEST(GlobalInstance, FoundBeforeItStartsAndSignsInOnTheFirstFrame) {
    GameScene game({.first_frame = false});
    EXPECT_EQ(Global::Instance(), game.h.global);
    EXPECT_FALSE(game.h.global->started());
    Global::instance = nullptr;  // nothing recorded: the scene is searched
    eng::LogCapture log;
    EXPECT_EQ(Global::Instance(), game.h.global);
    EXPECT_EQ(Global::instance, game.h.global);
    EXPECT_FALSE(log.has_warning("SingletonComponent"));
    EXPECT_EQ(game.services().sign_ins, 0);

    game.Step();
    EXPECT_TRUE(game.h.global->started());
    EXPECT_EQ(game.services().activations, 2)
        << "the cloud save's manager, on creation, and Global";
    EXPECT_EQ(game.services().sign_ins, 1);
    EXPECT_EQ(game.services().local_user_name(), "") << "the answer comes through the queue";
    game.Step();
    EXPECT_EQ(game.services().local_user_name(), "player");
}

TEST(GlobalInstance, SecondOneIsRefusedButStaysAlive) {
    GameScene game;
    eng::LogCapture log;
    eng::Node& extra = game.engine.scene().create("Global2");
    Global& second = extra.add<Global>();
    EXPECT_TRUE(log.has_warning("[SingletonComponent] Instance already set for type Global"));
    EXPECT_EQ(log.count("Instance already set"), 1);
    EXPECT_EQ(Global::Instance(), game.h.global);

    game.Step(3);
    EXPECT_EQ(game.engine.scene().find("Global2"), &extra);
    EXPECT_EQ(extra.get<Global>(), &second);
    EXPECT_TRUE(second.started());
    EXPECT_EQ(Global::Instance(), game.h.global);

    // With the first one gone the survivor is found.
    game.h.global->node().destroy();
    game.Step();
    EXPECT_EQ(Global::Instance(), &second);
}

TEST(GlobalInstance, NoneAnywhereIsNullWithAWarning) {
    test::ResetProcessState();
    eng::Engine engine;
    eng::LogCapture log;
    EXPECT_EQ(Global::Instance(), nullptr);
    EXPECT_TRUE(log.has_warning("Returning null instance for component of type Global"));
}

// One found asleep (its node never active) is never woken, so nothing would clear it when its
// scene goes; it must not outlive that scene.
TEST(GlobalInstance, OneFoundAsleepDoesNotOutliveItsScene) {
    test::ResetProcessState();
    {
        eng::Engine engine;
        eng::Node& hidden = engine.scene().create("Hidden");
        hidden.set_active(false);
        Global& asleep = hidden.add_child("Global").add<Global>();
        EXPECT_EQ(Global::Instance(), &asleep);
    }
    eng::Engine next;
    eng::LogCapture log;
    EXPECT_EQ(Global::Instance(), nullptr);
}

}  // namespace
}  // namespace tess
