// The process-wide flags, the achievement markers and their keys, the preference keys, the
// integer parser for stored text, and the services object that reports achievements.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "bot/autoplay.h"
#include "engine/log.h"
#include "game/records/entity.h"
#include "game/records/extention_methods.h"
#include "game/records/pref_keys.h"
#include "game/services/achievements.h"
#include "game/services/global.h"
#include "game/services/gpgs_ids.h"
#include "game_fixture.h"

namespace tess {
namespace {

using test::GameScene;
using test::GameSceneSetup;

// --- the flags ------------------------------------------------------------------------------

// A played game leaves its flags, mode and instances with its scene: the next scene starts from
// the start values, and a scene made while another lives keeps its own.
TEST(EntityFlags, EachSceneStartsFromTheStartValuesAndKeepsItsOwn) {
    {
        GameScene game;
        // A default-constructed EntityState holds the start values, so one comparison covers every
        // flag and marker.
        EXPECT_TRUE(Entity::state() == EntityState{});
        EXPECT_TRUE(Entity::IsSound && Entity::continue_flag && !Entity::IsPlaying);
        // Changed from the start value, like the flags below, so that anything carried over into
        // another scene would be noticed.
        GamePlay::GamePlayMode = GameMode::bomb;
        Autoplayer bot(game.engine, game.h, test::kFrame);
        // Playing a whole game changes the state through the real handlers. The first-move marker
        // at 10 shows that moves were really made.
        bot.PlayGame();
        Entity::IsSound = false;
        Entity::IsRateUsAble = 3;
        ASSERT_FALSE(Entity::state() == EntityState{}) << "the game left its marks";
        ASSERT_EQ(Entity::Achievement_first_move, 10);
        {
            // While this engine lives, Entity and the instance pointers refer to its own values,
            // as seen from the test body.
            eng::Engine inner;
            EXPECT_TRUE(Entity::state() == EntityState{}) << "a second scene sees its own";
            EXPECT_EQ(GamePlay::GamePlayMode, GameMode::classic);
            EXPECT_EQ(GamePlay::instance.get(), nullptr);
            EXPECT_EQ(BlockManager::instance.get(), nullptr);
            // Starts as true, so the later false proves both that the posted function ran and that
            // it read the first scene's IsSound. The inner scene's value is true.
            bool heard = true;
            game.engine.post([&heard] { heard = Entity::IsSound; });
            game.Step();
            EXPECT_FALSE(heard) << "what the first scene runs reads the first scene's values";
        }
        // The inner engine is gone, and the test body sees the first scene's values again.
        EXPECT_FALSE(Entity::IsSound) << "the first scene's values are where it left them";
        EXPECT_EQ(GamePlay::GamePlayMode, GameMode::bomb);
        EXPECT_EQ(GamePlay::instance.get(), game.h.gamePlay);
    }
    // Made after the first scene has been destroyed, so its instances must be the new objects and
    // not leftovers.
    GameScene next;
    EXPECT_TRUE(Entity::state() == EntityState{});
    EXPECT_EQ(GamePlay::GamePlayMode, GameMode::classic);
    EXPECT_EQ(GamePlay::instance.get(), next.h.gamePlay);
    EXPECT_EQ(BlockTrayManager::instance.get(), next.h.tray);
    EXPECT_EQ(Global::instance.get(), next.h.global);
}

// --- the markers and their keys -------------------------------------------------------------

class MarkerKey : public ::testing::TestWithParam<std::size_t> {};

// Only this marker's key is stored: only this marker reads it, as the controller is created.
TEST_P(MarkerKey, ControllerCreationLoadsEachMarkerFromItsOwnKey) {
    // The parameter is an index into the achievement table.
    const Achievement& mine = Achievements()[GetParam()];
    // The key is stored before the scene is built and no frame is run, so a marker that reads 10
    // must have been loaded during creation.
    GameScene game(
        {.before_build = [&](eng::Engine&) { tess::seams().prefs().set_int(mine.key, 10); },
         .first_frame = false});
    // Entries are compared by address, so exactly one marker is expected to be 10. Two markers
    // sharing a key or a field would fail here.
    for (const Achievement& a : Achievements())
        EXPECT_EQ(a.Marker(), &a == &mine ? 10 : 0) << a.key;
}

INSTANTIATE_TEST_SUITE_P(All, MarkerKey, ::testing::Range(std::size_t{0}, Achievements().size()),
                         [](const auto& info) {
                             // Names each test after its key, so a failure shows which marker is
                             // wrong and not just its index.
                             return std::string(Achievements()[info.param].key);
                         });

// The keys are what earlier versions stored; the ids are the console's.
TEST(MarkerKeys, TableHoldsEachMarkerOnceWithItsStoredKeyAndItsOwnId) {
    const auto all = Achievements();
    // The first-move entry, which comes first, and the 17 score entries.
    ASSERT_EQ(all.size(), 18u);
    EXPECT_EQ(&FirstMoveAchievement(), &all[0]);
    EXPECT_EQ(FirstMoveAchievement().key, "Achievement_first_move");
    EXPECT_EQ(FirstMoveAchievement().marker, &EntityState::Achievement_first_move);
    EXPECT_STREQ(FirstMoveAchievement().id, GPGSIds::achievement_first_move);
    // Marker() refers into the current scene's state, so an engine has to exist while the
    // addresses are compared.
    eng::Engine engine;
    std::set<const int*> markers;
    std::set<std::string> ids;
    // Byte addresses, to test below that each marker lies inside the EntityState object and not in
    // storage of its own.
    const auto* state = reinterpret_cast<const char*>(&Entity::state());
    for (const Achievement& a : all) {
        SCOPED_TRACE(std::string(a.key));
        const auto* at = reinterpret_cast<const char*>(&a.Marker());
        EXPECT_TRUE(at >= state && at < state + sizeof(EntityState)) << "an Entity marker";
        // insert() reports false for an address already in the set, so two entries sharing a
        // marker fail. The ids are checked the same way.
        EXPECT_TRUE(markers.insert(&a.Marker()).second);
        ASSERT_NE(a.id, nullptr);
        EXPECT_TRUE(ids.insert(a.id).second);
    }
    const auto scores = ScoreAchievements();
    ASSERT_EQ(scores.size(), 17u);
    EXPECT_EQ(scores.front().threshold, 100);
    EXPECT_EQ(scores.back().threshold, 1000000);
    for (std::size_t i = 0; i < scores.size(); ++i) {
        // The key follows from the threshold: 100 gives Achievement_100_points. Changing a
        // threshold without its key, or the reverse, fails here.
        EXPECT_EQ(scores[i].key, "Achievement_" + std::to_string(scores[i].threshold) + "_points");
        if (i > 0) {
            // Strictly ascending, so there are no duplicates either. The reporting tests further
            // down expect lower thresholds first.
            EXPECT_LT(scores[i - 1].threshold, scores[i].threshold);
        }
    }
}

TEST(MarkerKeys, OddStoredMarkerIsNamedInALogLineAndKept) {
    eng::LogCapture log;
    GameScene game({.before_build =
                        [](eng::Engine&) {
                            // Neither 0 for unreported nor 10 for reported. The second key holds a
                            // regular 10 and must cause no warning.
                            tess::seams().prefs().set_int("Achievement_300_points", 7);
                            tess::seams().prefs().set_int("Achievement_100_points", 10);
                        },
                    .first_frame = false});
    EXPECT_TRUE(log.has_warning("Achievement_300_points"));
    EXPECT_FALSE(log.has_warning("Achievement_100_points"));
    EXPECT_EQ(Entity::Achievement_300_points, 7);
    EXPECT_EQ(game.prefs().get_int("Achievement_300_points"), 7) << "the stored value stays";
    // A score of 400 reaches 100, 200 and 300. The first is marked with 10, and the 7 at 300
    // counts as marked too, which leaves 200.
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
    eng::PrefStore& prefs = tess::seams().prefs();
    // The names are copied into std::string because bestscore() and lastscore() build theirs,
    // while the others are fixed constants.
    for (std::string key : {PrefKeys::bestscore(GameMode::classic),
                            PrefKeys::lastscore(GameMode::bomb), std::string(PrefKeys::latest),
                            std::string(PrefKeys::rateus), std::string("Achievement_500_points")})
        EXPECT_EQ(prefs.get_int(key), 0) << key;
    for (std::string_view key : {PrefKeys::GameData, PrefKeys::lastMoveData, PrefKeys::CrossData})
        EXPECT_EQ(prefs.get_string(key), "") << key;
}

// --- reading stored integers ----------------------------------------------------------------

struct ParseIntCase {
    // An absent value is kept apart from an empty text. Both must give the caller's default, but
    // they reach the parser differently.
    std::optional<std::string_view> text;
    std::optional<int> value;  // none: the default comes back
};

// GoogleTest calls this when it prints a parameter. The quotes make leading and trailing blanks
// visible in a failure.
void PrintTo(const ParseIntCase& c, std::ostream* os) {
    if (c.text)
        *os << '"' << *c.text << '"';
    else
        *os << "(absent)";
}

class TryParseIntTest : public ::testing::TestWithParam<ParseIntCase> {};

TEST_P(TryParseIntTest, ValueOrTheCallersDefault) {
    const auto& c = GetParam();
    // Two defaults, so that a parser returning a fixed number on failure cannot pass. Where a
    // value is expected, the default must make no difference.
    for (int fallback : {-1, 77}) {
        int want = c.value.value_or(fallback);
        EXPECT_EQ(ExtentionMethods::TryParseInt(c.text, fallback), want) << "default " << fallback;
    }
}

// Accepted are blanks around the number, one sign and any number of leading zeros, up to the
// limits of int. One past either limit, a blank inside, a second sign or any other character gives
// the default.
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
    // One run of the game: the markers stored beforehand, the scores passed in, and the reports
    // expected from all the calls together.
    const char* what;
    std::vector<std::string_view> marked;  // keys stored as 10 before the game starts
    std::vector<int> scores;               // RecordAchievement calls, in order
    std::vector<int> reported;             // thresholds reported, in order
};

void PrintTo(const RecordCase& c, std::ostream* os) {
    *os << c.what;
}

class RecordAchievementTest : public ::testing::TestWithParam<RecordCase> {};

const char* IdOf(int threshold) {
    for (const Achievement& a : ScoreAchievements())
        if (a.threshold == threshold) return a.id;
    // ADD_FAILURE is used because the fatal ASSERT macros need a function returning void. The
    // empty id returned afterwards keeps the caller going.
    ADD_FAILURE() << "no achievement at " << threshold;
    return "";
}

bool Has(const std::vector<int>& list, int v) {
    return std::find(list.begin(), list.end(), v) != list.end();
}

TEST_P(RecordAchievementTest, ReportsEachReachedUnmarkedThresholdOnce) {
    const RecordCase& c = GetParam();
    // Runs while the scene is built, so the markers are in the store before the game loads them.
    GameScene game({.before_build = [&c](eng::Engine&) {
        for (std::string_view key : c.marked)
            tess::seams().prefs().set_int(key, 10);
    }});
    for (int score : c.scores)
        game.h.global->RecordAchievement(score);

    // Built in the order of the expected thresholds and compared as a whole list, so a missing,
    // repeated or misplaced report fails.
    std::vector<std::string> want;
    for (int t : c.reported)
        want.push_back(IdOf(t));
    std::vector<std::string> got;
    for (const auto& p : game.services().progress) {
        got.push_back(p.achievement);
        EXPECT_EQ(p.percent, 100.0);
    }
    EXPECT_EQ(got, want);

    for (const Achievement& a : ScoreAchievements()) {
        SCOPED_TRACE(std::string(a.key));
        bool reported = Has(c.reported, a.threshold);
        bool was_marked = std::find(c.marked.begin(), c.marked.end(), a.key) != c.marked.end();
        // The condition groups as (reported || was_marked) ? 10 : 0. The loop covers the
        // thresholds that were not reached as well, whose markers must stay 0 and whose keys must
        // stay absent.
        EXPECT_EQ(a.Marker(), reported || was_marked ? 10 : 0);
        EXPECT_EQ(game.prefs().has(a.key), reported || was_marked);
        if (reported) {
            EXPECT_EQ(game.prefs().get_int(a.key), 10);
        }
    }
}

// Reads the thresholds from the table, so the cases expecting every report follow it when it
// changes.
std::vector<int> Thresholds() {
    std::vector<int> t;
    for (const Achievement& a : ScoreAchievements())
        t.push_back(a.threshold);
    return t;
}
const std::vector<int> kAll = Thresholds();
// Built from kAll and so must stay below it: objects in one file are initialised in the order they
// are defined. It drops the last entry, 1000000.
const std::vector<int> kAllButTop(kAll.begin(), kAll.end() - 1);

// In the case with 250 and then 600, the first call reports 100 and 200 and marks them, so the
// second adds just 300 and 500. INT_MAX checks a score far above the top threshold.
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
    // The marker set by the first call must stop this one, so a single report is expected.
    g.RecordFirstAchievement();
    ASSERT_EQ(game.services().progress.size(), 1u);
    EXPECT_EQ(game.services().progress[0].achievement, GPGSIds::achievement_first_move);
    EXPECT_EQ(game.services().progress[0].percent, 100.0);
    EXPECT_EQ(Entity::Achievement_first_move, 10);
    EXPECT_EQ(game.prefs().get_int("Achievement_first_move"), 10);
}

TEST(GlobalFirstMove, StoredMarkerMeansAlreadyReported) {
    GameScene game({.before_build = [](eng::Engine&) {
        // Stored before the scene is built, as if an earlier session had reported it. Even the
        // first call must then stay silent.
        tess::seams().prefs().set_int("Achievement_first_move", 10);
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
    // Without the first frame Global exists but has not started, so no sign-in has been made.
    GameScene game({.first_frame = false});
    EXPECT_EQ(Global::Instance(), game.h.global);
    EXPECT_FALSE(game.h.global->started());
    // Clearing the pointer forces Instance() to search the scene. It must find the same object,
    // record it again and give no warning.
    Global::instance = nullptr;  // nothing recorded: the scene is searched
    eng::LogCapture log;
    EXPECT_EQ(Global::Instance(), game.h.global);
    EXPECT_EQ(Global::instance, game.h.global);
    EXPECT_FALSE(log.has_warning("SingletonComponent"));
    EXPECT_EQ(game.services().sign_ins, 0);

    // The first frame starts Global, which is when it signs in.
    game.Step();
    EXPECT_TRUE(game.h.global->started());
    EXPECT_EQ(game.services().activations, 2)
        << "the cloud save's manager, on creation, and Global";
    EXPECT_EQ(game.services().sign_ins, 1);
    EXPECT_EQ(game.services().local_user_name(), "") << "the answer comes through the queue";
    // The answer to the sign-in arrives one frame after the request, so code that needs the name
    // cannot read it straight away.
    game.Step();
    EXPECT_EQ(game.services().local_user_name(), "player");
}

TEST(GlobalInstance, SecondOneIsRefusedButStaysAlive) {
    GameScene game;
    eng::LogCapture log;
    eng::Node& extra = game.engine.scene().create("Global2");
    // Adding a second one warns at once, but it does not replace the recorded instance and is not
    // removed.
    Global& second = extra.add<Global>();
    EXPECT_TRUE(log.has_warning("[SingletonComponent] Instance already set for type Global"));
    EXPECT_EQ(log.count("Instance already set"), 1);
    EXPECT_EQ(Global::Instance(), game.h.global);

    // A few frames give the second one time to start. It must do so like any other component, with
    // the first still the instance.
    game.Step(3);
    EXPECT_EQ(game.engine.scene().find("Global2"), &extra);
    EXPECT_EQ(extra.get<Global>(), &second);
    EXPECT_TRUE(second.started());
    EXPECT_EQ(Global::Instance(), game.h.global);

    // With the first one gone the survivor is found.
    game.h.global->node().destroy();
    // The frame completes the destruction. Instance() then no longer has the first one and must
    // turn to the remaining object.
    game.Step();
    EXPECT_EQ(Global::Instance(), &second);
}

TEST(GlobalInstance, NoneAnywhereIsNullWithAWarning) {
    // A bare engine without the game's scene, so there is neither a recorded instance nor one to
    // be found by searching.
    eng::Engine engine;
    eng::LogCapture log;
    EXPECT_EQ(Global::Instance(), nullptr);
    EXPECT_TRUE(log.has_warning("Returning null instance for component of type Global"));
}

// One found asleep (its node never active) is never woken, so nothing would clear it when its
// scene goes; it must not outlive that scene.
TEST(GlobalInstance, OneFoundAsleepDoesNotOutliveItsScene) {
    {
        eng::Engine engine;
        eng::Node& hidden = engine.scene().create("Hidden");
        // Switched off before the child is added, so the Global below is never active at any
        // moment.
        hidden.set_active(false);
        Global& asleep = hidden.add_child("Global").add<Global>();
        // The search finds inactive objects too, and this call is what makes the sleeping one
        // known as the instance.
        EXPECT_EQ(Global::Instance(), &asleep);
    }
    // The first engine and its nodes are gone by now. A pointer kept from that scene would make
    // the lookup below return something other than null.
    eng::Engine next;
    eng::LogCapture log;
    EXPECT_EQ(Global::Instance(), nullptr);
}

}  // namespace
}  // namespace tess
