// Clearing and scoring: which lines clear and in what order, the copies thrown off, the sounds and
// praise, the line bonus, the score count-up during play and at the end of a game, and the
// effects' own motion.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "engine/log.h"
#include "game/records/pref_keys.h"
#include "game/services/gpgs_ids.h"
#include "game_fixture.h"
#include "screen_boxes.h"

namespace tess {
namespace {

using test::GameScene;
using test::kFrame;

// Runs a built game scene frame by frame and compares what it shows, plays, stores and throws with
// fixed expectations. Table fills chosen lines directly and starts the clearing routine on a dealt
// piece, so no placement has to be played out. CopyWatch polls the effect layer between frames and
// keeps references to what it finds, because copies and praise delete themselves and could not be
// counted afterwards. The score tests start the count-up routines themselves and follow the
// labels. In the clearing tests the order matters: set the board and any seed, start the clear,
// look once, then step, since the first cell goes before the first step.
constexpr eng::Color kClear{0, 0, 0, 0};
constexpr eng::Color kWalnut{0.55f, 0.36f, 0.2f,
                             1};  // a filled cell's colour, to tell copies apart

// The lookup result is dereferenced unchecked, so the row and column must name a cell of the
// board, 0 to 7 here.
const BlockData& Cell(int r, int c) {
    return *FindCell(r, c);
}

// The scene after its first deal, with its sounds on record.
struct Table : test::DealtTray {
    eng::Node& Effects() { return *engine.scene().find("EffectLayer"); }

    // Only these lines full, in the wood colour; every other cell empty.
    void FullLines(const std::vector<int>& columns, const std::vector<int>& rows) {
        // The loop below then writes both the flag and the colour of the cells. The two must
        // agree, because the tests read a copy's colour to learn whether its cell was still full
        // when it was thrown.
        SetBoard({});
        for (const auto& c : h.board->BlockList) {
            // A cell is full if it lies on any of the lines, so crossings count once: column 1
            // with row 2 fills 8 + 8 - 1 = 15 cells.
            bool full = false;
            for (int col : columns)
                full = full || c->columnId == col;
            for (int row : rows)
                full = full || c->rowId == row;
            c->isFilled = full;
            c->block->image->color = full ? kWalnut : kClear;
        }
    }
    // Starts the clear as a placement does, for a piece of the given kind.
    void Clear(std::string_view kind) {
        // The routine needs a piece to refer to, so one is dealt first. Its kind shows in the
        // score only when no line is full; otherwise the line bonus is the whole score.
        Deal({kind});
        eng::Node& piece = *PieceIn(0);
        // The routine runs up to its first wait inside this call, so the first copy is already on
        // the effect layer when Clear returns.
        gp().start_routine("CheckForRowColumn", gp().CheckForRowColumn(piece.ref()));
    }
    bool Running(const char* name) { return engine.routines().running_count(name) > 0; }
    // Steps until both the clear and the score count-up have ended. Waiting for the clear alone
    // would leave txtScore part way through its count. The guard ends the loop after 5000 frames,
    // so a routine that hangs gives failed expectations instead of a test that never returns.
    void Settle() {
        for (int guard = 0;
             guard < 5000 && (Running("CheckForRowColumn") || Running("UpdateScore")); ++guard)
            Step();
    }
};

// Every copy a clear throws, as it appears: the cell it came from and the colour it took.
struct Thrown {
    // Found by position when the copy is first seen, as the nearest cell of the board; the copy
    // itself carries no row or column here.
    int row, column;
    eng::Color color;
    // Yields null once the copy is gone, which is how the tests notice the end of its life.
    eng::NodeRef node;
    // Engine time at the Look that found the copy. It equals the time of its appearance only if
    // Look is called after each frame.
    double born;
};

// Remembers copies and praise across frames. Entries are never removed, so the sizes of the lists
// are totals over the whole clear, even after the nodes have gone.
struct CopyWatch {
    std::vector<Thrown> copies;
    std::vector<eng::NodeRef> texts;
    // Call after each frame (and right after a clear starts): picks up the new copies.
    int Look(Table& t) {
        // Counts block copies only; a new praise text is recorded in texts but does not add to the
        // result.
        int fresh = 0;
        for (const auto& child : t.Effects().children()) {
            eng::Node* n = child.get();
            // Skips nodes that are switched off and those already marked for destruction, so
            // neither is taken for a new copy.
            if (!n->active_self() || n->destroy_pending()) continue;
            if (n->name == "sampleEffect") {
                if (!Seen(texts, n)) texts.push_back(n->ref());
                continue;
            }
            if (n->name != "sampleBlock") continue;
            bool seen = false;
            // Compares node identity, not cell: a crossing cell throws two copies, and both have
            // to be kept.
            for (const auto& c : copies)
                seen = seen || c.node.get() == n;
            if (seen) continue;
            // The row and column start as placeholders that the Nearest call below overwrites.
            // Colour and position are read now, while the copy is still where it was thrown.
            copies.push_back({0, 0, n->image->color, n->ref(), t.engine.time()});
            Nearest(copies.back(), n->world_position().xy());
            ++fresh;
        }
        return fresh;
    }
    static bool Seen(const std::vector<eng::NodeRef>& refs, eng::Node* n) {
        for (const auto& r : refs)
            if (r.get() == n) return true;
        return false;
    }
    // Finds the cell whose block centre is closest to the given point, by trying the whole board.
    // It is only right for a copy that has not yet flown far: past half a cell, a neighbour would
    // win.
    static void Nearest(Thrown& t, eng::Vec2 at) {
        float best = 1e9f;
        for (const auto& c : BlockManager::instance->BlockList) {
            eng::Vec3 p = c->block->world_position();
            float d = std::hypot(p.x - at.x, p.y - at.y);
            // The comma operator keeps all three assignments under the if, so distance, row and
            // column change together.
            if (d < best) best = d, t.row = c->rowId, t.column = c->columnId;
        }
    }
};

// --- order, copies and colours --------------------------------------------------------------

TEST(Clearing, ColumnsLeftToRightThenRowsTopDownOneCellPerFrame) {
    Table t;
    // The columns are given as 5 then 1 on purpose: the clear must still start with column 1, so
    // the order comes from the board and not from the list.
    t.FullLines({5, 1}, {2});
    CopyWatch watch;
    t.Clear("single");

    // The visits expected, in order: 0 to 7 are column 1, 8 to 15 column 5, and 16 to 23 row 2.
    // The crossings (2,1) and (2,5) therefore occur twice, the second time as visits 17 and 21.
    std::vector<std::pair<int, int>> expected;
    for (int col : {1, 5})
        for (int r = 0; r < 8; ++r)
            expected.push_back({r, col});
    for (int c = 0; c < 8; ++c)
        expected.push_back({2, c});

    // Looks before it steps, so visit 0 is checked on the state that the start of the routine left
    // behind. Exactly one new copy per pass also rules out two cells going in one frame.
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("visit " + std::to_string(i));
        ASSERT_EQ(watch.Look(t), 1) << "one cell per frame";
        const Thrown& copy = watch.copies.back();
        EXPECT_EQ((std::pair{copy.row, copy.column}), expected[i]);
        // The crossing cells come round again with the row: by then they are already clear.
        bool second_visit = i >= 16 && (expected[i].second == 1 || expected[i].second == 5);
        EXPECT_EQ(copy.color, second_visit ? kClear : kWalnut);
        const BlockData& cell = Cell(expected[i].first, expected[i].second);
        EXPECT_FALSE(cell.isFilled);
        EXPECT_EQ(cell.block->image->color, kClear);
        // The following cell must not have been touched yet, which proves the clear goes cell by
        // cell and not line by line. At i = 16 the next cell is (2,1), emptied earlier with column
        // 1, so there the expectation turns to not filled.
        if (i + 1 < expected.size()) {
            const BlockData& next = Cell(expected[i + 1].first, expected[i + 1].second);
            EXPECT_EQ(next.isFilled, !(i + 1 >= 16 && (expected[i + 1].second == 1 ||
                                                       expected[i + 1].second == 5)));
        }
        t.Step();
    }
    // After 24 visits the step above must bring no further copy.
    EXPECT_EQ(watch.Look(t), 0);
    t.Settle();
    EXPECT_EQ(t.gp().scoring.Score, 60) << "three lines";
}

// --- bonus, sounds and praise by the number of lines ----------------------------------------

struct LinesCase {
    const char* what;
    std::vector<int> columns, rows;
    std::string_view kind;  // the placed piece
    int score;
};

// GoogleTest finds this by argument-dependent lookup and uses it to print the parameter in failure
// messages, so it has to stay in the namespace of its type.
void PrintTo(const LinesCase& c, std::ostream* os) {
    *os << c.what;
}

class ClearingByLines : public ::testing::TestWithParam<LinesCase> {};

// Plays one clear to its end. The number of lines n decides everything expected: no effects at all
// for 0, otherwise a level of min(n, 5) that picks the sound, the praise and the count picture,
// while the bonus goes on growing past five lines.
TEST_P(ClearingByLines, BonusSoundsPraiseAndCount) {
    const LinesCase& p = GetParam();
    Table t;
    t.FullLines(p.columns, p.rows);
    if (p.columns.empty() && p.rows.empty())
        t.SetBoard({"#.#.#.#.", "", "", "", "", "", "", "##......"});
    CopyWatch watch;
    t.Clear(p.kind);
    // Picks up the copy thrown at the start. Without this look, the first Step would pass before
    // it was recorded.
    watch.Look(t);

    const int n = static_cast<int>(p.columns.size() + p.rows.size());
    eng::Node& count = *t.gp().cells.UI_Count_Effect;
    int shown_frames = 0;
    while (t.Running("CheckForRowColumn")) {
        t.Step();
        watch.Look(t);
        // Adds 1 for a frame in which the count is on show, so the sum times kFrame is the time it
        // was visible.
        shown_frames += count.active_self();
    }
    t.Settle();
    EXPECT_EQ(t.gp().scoring.Score, p.score);
    EXPECT_EQ(t.gp().scoring.txtScore->text->text, std::to_string(p.score));

    // A placement without full lines must leave no trace except the score, which is then the
    // number of blocks in the piece: 4 for square2, 1 for single. The board holds two part-filled
    // rows, so there is something that could wrongly clear.
    if (n == 0) {
        EXPECT_EQ(t.audio.total(), 0);
        EXPECT_TRUE(watch.copies.empty());
        EXPECT_TRUE(watch.texts.empty());
        EXPECT_EQ(shown_frames, 0);
        EXPECT_TRUE(Cell(0, 0).isFilled) << "nothing clears";
        return;
    }
    // Sounds and pictures stop at five levels: six lines or all sixteen use the same ones as five.
    const int level = std::min(n, 5);
    EXPECT_EQ(t.audio.recent(),
              (std::vector<std::string>{"audio_clip_block_remove1",
                                        "audio_clip_block_remove_effect" + std::to_string(level)}));
    // Visits are counted, not cells. One row and one column make 16 copies from 15 cells, and the
    // whole board makes 16 * 8 = 128 from 64.
    EXPECT_EQ(watch.copies.size(), 8u * static_cast<std::size_t>(n))
        << "one per visit, crossings twice";
    ASSERT_EQ(watch.texts.size(), 1u);
    // The praise may already have gone by the time the clear and the count-up end, so its picture
    // is compared only if the node is still there. That it appeared once is checked above in any
    // case.
    if (eng::Node* text = watch.texts[0].get()) {
        EXPECT_EQ(text->image->sprite, t.gp().cells.Sp_Text[static_cast<std::size_t>(level - 1)]);
    }
    EXPECT_EQ(count.image->sprite, t.gp().cells.Sp_Num[static_cast<std::size_t>(level - 1)]);
    EXPECT_NEAR(shown_frames * kFrame, 0.45, kFrame + 1e-9) << "the count shows for 0.45 s";
    EXPECT_FALSE(count.active_self());
    for (const auto& c : t.h.board->BlockList) {
        EXPECT_FALSE(c->isFilled);
        EXPECT_EQ(c->block->image->color, kClear);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ClearingByLines,
    ::testing::Values(
        LinesCase{"none_scores_the_pieces_blocks", {}, {}, "square2", 4},
        LinesCase{"none_single", {}, {}, "single", 1},
        LinesCase{"one_column", {3}, {}, "single", 10},
        LinesCase{"one_row", {}, {6}, "line3-h", 10},
        LinesCase{"row_and_column", {5}, {2}, "single", 30},
        LinesCase{"three", {0, 1, 2}, {}, "single", 60},
        LinesCase{"four", {}, {0, 1, 2, 3}, "single", 100},
        LinesCase{"five", {0, 1, 2}, {6, 7}, "single", 150},
        LinesCase{"six", {0, 7}, {0, 1, 6, 7}, "single", 250},
        LinesCase{"seven", {0, 1, 2, 3}, {0, 3, 7}, "single", 500},
        LinesCase{"eight", {0, 2, 4, 6}, {1, 3, 5, 7}, "single", 1000},
        LinesCase{
            "whole_board", {0, 1, 2, 3, 4, 5, 6, 7}, {0, 1, 2, 3, 4, 5, 6, 7}, "single", 1000}),
    [](const auto& info) { return std::string(info.param.what); });

// The index is the number of lines. From 8 lines on the bonus stays at 1000, and a negative count
// gives 0 instead of reaching outside the table.
TEST(Clearing, LineBonusTable) {
    const int bonus[] = {0, 10, 30, 60, 100, 150, 250, 500, 1000, 1000, 1000};
    for (int n = 0; n <= 10; ++n)
        EXPECT_EQ(GamePlay::LineBonus(n), bonus[n]) << n;
    EXPECT_EQ(GamePlay::LineBonus(16), 1000);
    EXPECT_EQ(GamePlay::LineBonus(-1), 0);
}

// Switching sound off must silence the clear without changing its outcome: the one column still
// scores 10.
TEST(Clearing, NoSoundWhileSoundIsOff) {
    Table t;
    Entity::IsSound = false;
    t.FullLines({2}, {});
    t.Clear("single");
    t.Settle();
    EXPECT_EQ(t.audio.total(), 0);
    EXPECT_EQ(t.gp().scoring.Score, 10);
}

// --- score count-up during play -------------------------------------------------------------

struct CountUpCase {
    int start, add, best;
    std::vector<std::string> labels;  // txtScore as it changes
    std::string best_label;
};

void PrintTo(const CountUpCase& c, std::ostream* os) {
    *os << c.start << " + " << c.add << " against best " << c.best;
}

class ScoreCountUp : public ::testing::TestWithParam<CountUpCase> {};

// Starts the routine directly with a chosen score and best. Score and its stored value must be
// final as soon as the routine has started; only the labels take time to catch up.
TEST_P(ScoreCountUp, StoresAtOnceCountsByTwoEveryHundredthThenShowsTheScore) {
    const CountUpCase& p = GetParam();
    Table t;
    GamePlay& gp = t.gp();
    gp.scoring.Score = p.start;
    gp.scoring.BestScore = p.best;
    GamePlay::SetLabel(gp.scoring.txtBestScore, std::to_string(p.best));

    gp.start_routine("UpdateScore", gp.UpdateScore(p.add));
    EXPECT_EQ(gp.scoring.Score, p.start + p.add);
    EXPECT_EQ(t.prefs().get_int(PrefKeys::lastscore(GameMode::classic)), p.start + p.add)
        << "stored at once";

    // Short frames, so the count's own pace shows.
    constexpr double dt = 0.0025;
    // The test never writes txtScore, so the starting figure read here comes from the routine's
    // own first run, before its first wait.
    std::vector<std::string> labels{gp.scoring.txtScore->text->text};
    std::vector<double> changed{t.engine.time()};
    for (int guard = 0; guard < 4000 && t.engine.routines().running_count("UpdateScore") > 0;
         ++guard) {
        // A step is a quarter of the 0.01 s between counts, so no label change is skipped and a
        // change is seen at most one step late.
        t.engine.step(dt);
        if (gp.scoring.txtScore->text->text != labels.back()) {
            labels.push_back(gp.scoring.txtScore->text->text);
            changed.push_back(t.engine.time());
        }
    }
    EXPECT_EQ(labels, p.labels);
    for (std::size_t i = 1; i < changed.size(); ++i)
        EXPECT_NEAR(changed[i] - changed[i - 1], 0.01, dt + 1e-9) << "step " << i;
    EXPECT_EQ(gp.scoring.txtBestScore->text->text, p.best_label);
    EXPECT_EQ(gp.scoring.BestScore, p.best) << "the best itself changes only when a game ends";
}

// The last count never overshoots: from 0 by 3 the labels run 0, 2, 3, not 4. The best label
// follows only a score above the best: 17 against 12 shows 17, against 40 it stays 40.
INSTANTIATE_TEST_SUITE_P(
    Scores, ScoreCountUp,
    ::testing::Values(CountUpCase{7, 10, 12, {"7", "9", "11", "13", "15", "17"}, "17"},
                      CountUpCase{7, 10, 40, {"7", "9", "11", "13", "15", "17"}, "40"},
                      CountUpCase{0, 3, 0, {"0", "2", "3"}, "3"},
                      CountUpCase{20, 1, 21, {"20", "21"}, "21"},
                      CountUpCase{20, 1, 20, {"20", "21"}, "21"}));

// --- the end-of-game count-up ---------------------------------------------------------------

struct FinalCase {
    const char* what;
    int score, best;
    std::vector<std::string> score_labels, best_labels;
    int ticks;  // "score" sounds: one per count, either count
    int achievements;
};

void PrintTo(const FinalCase& c, std::ostream* os) {
    *os << c.what;
}

class FinalScore : public ::testing::TestWithParam<FinalCase> {};

// Runs the end-of-game count with the labels preset to a dash, so that a label the routine never
// touches can be told from one set to a number.
TEST_P(FinalScore, CountsUpStoresAndReportsANewBestOnly) {
    const FinalCase& p = GetParam();
    Table t;
    GamePlay& gp = t.gp();
    gp.scoring.Score = p.score;
    gp.scoring.BestScore = p.best;
    eng::Node& main = *gp.scoring.txtScore_Main_Layer;
    eng::Node& best = *gp.scoring.txtBestScore_Main_Layer;
    GamePlay::SetLabel(&main, "-");
    GamePlay::SetLabel(&best, "-");
    GamePlay::SetLabel(gp.scoring.txtBestScore, "-");
    // Drops the sounds made while the scene was set up; the totals below must count only the
    // routine's.
    t.audio.clear();

    const eng::RoutineHandle countUp = gp.start_routine("UpdateScore2", gp.UpdateScore2(p.score));
    // Stops two frames short of the delay, so rounding of the frame times cannot let the count
    // start early.
    t.StepSeconds(1.8 - 2 * kFrame);
    EXPECT_EQ(main.text->text, "-") << "waits 1.8 s first";
    EXPECT_EQ(t.audio.total(), 0);

    std::vector<std::string> scores, bests;
    for (int guard = 0; guard < 2000 && countUp.running(); ++guard) {
        t.Step();
        // The first frames still read the dash. It is collected like any other label here and
        // removed after the loop, whereas the best label's dash is skipped at once because that
        // label may never change.
        if (scores.empty() || main.text->text != scores.back()) scores.push_back(main.text->text);
        if (best.text->text != "-" && (bests.empty() || best.text->text != bests.back()))
            bests.push_back(best.text->text);
    }
    // The comparison yields 0 or 1, so this erases the leading dash if there is one and nothing
    // otherwise.
    scores.erase(scores.begin(), scores.begin() + (scores.front() == "-"));
    EXPECT_EQ(scores, p.score_labels);
    EXPECT_EQ(bests, p.best_labels);
    EXPECT_EQ(t.audio.count("audio_clip_score"), p.ticks);

    EXPECT_EQ(gp.scoring.LatestScore, p.score);
    EXPECT_EQ(t.prefs().get_int(PrefKeys::latest), p.score);
    EXPECT_EQ(static_cast<int>(t.services().progress.size()), p.achievements);
    // Strictly greater: a score equal to the best is not stored or reported again.
    const bool new_best = p.score > p.best;
    EXPECT_EQ(gp.scoring.BestScore, new_best ? p.score : p.best);
    // The best was set in memory only, so the key exists in the preferences only if the routine
    // wrote it.
    EXPECT_EQ(t.prefs().has(PrefKeys::bestscore(GameMode::classic)), new_best);
    if (new_best) {
        EXPECT_EQ(t.prefs().get_int(PrefKeys::bestscore(GameMode::classic)), p.score);
        ASSERT_EQ(t.services().scores.size(), 1u);
        EXPECT_EQ(t.services().scores[0].score, p.score);
        EXPECT_EQ(t.services().scores[0].leaderboard, GPGSIds::leaderboard_best_score);
        EXPECT_EQ(gp.scoring.txtBestScore->text->text, std::to_string(p.score));
        EXPECT_EQ(gp.scoring.UI_GameSave_Score->text->text, std::to_string(p.score));
    } else {
        EXPECT_TRUE(t.services().scores.empty());
        EXPECT_EQ(gp.scoring.txtBestScore->text->text, "-");
    }
}

// A count goes up in tens and sounds at each value it reaches that way, the start included; a
// remainder is shown silently. So 25 sounds at 0, 10 and 20, three times, but 30 four times. The
// best counts from its old value: 205 to 245 gives 5 sounds, which with 26 for the score makes 31.
INSTANTIATE_TEST_SUITE_P(
    Ends, FinalScore,
    ::testing::Values(
        FinalCase{"first_best", 25, 0, {"0", "10", "20", "25"}, {"0", "10", "20", "25"}, 6, 0},
        FinalCase{"below_best", 25, 40, {"0", "10", "20", "25"}, {}, 3, 0},
        FinalCase{"equal_to_best", 30, 30, {"0", "10", "20", "30"}, {}, 4, 0},
        FinalCase{"beats_best_and_two_achievements",
                  250,
                  205,
                  {"0",   "10",  "20",  "30",  "40",  "50",  "60",  "70",  "80",
                   "90",  "100", "110", "120", "130", "140", "150", "160", "170",
                   "180", "190", "200", "210", "220", "230", "240", "250"},
                  {"205", "215", "225", "235", "245", "250"},
                  31,
                  2}),
    [](const auto& info) { return std::string(info.param.what); });

// --- the effects' own motion ----------------------------------------------------------------

TEST(ClearingEffects, CopiesLeaveUpwardDriftWithinFourAndGoAfterEightTenths) {
    Table t;
    t.FullLines({0, 3, 6}, {});
    CopyWatch watch;
    t.Clear("single");
    watch.Look(t);
    std::set<int> sides;
    // Age at which a copy was first found gone, in the order of watch.copies. The value -1 means
    // not gone yet, and would fail the check against 0.8 if it remained.
    std::vector<double> gone_at;
    for (int frame = 0; frame < 120; ++frame) {
        t.Step();
        watch.Look(t);
        gone_at.resize(watch.copies.size(), -1);
        for (std::size_t i = 0; i < watch.copies.size(); ++i) {
            eng::Node* n = watch.copies[i].node.get();
            if (!n) {
                if (gone_at[i] < 0) gone_at[i] = t.engine.time() - watch.copies[i].born;
                continue;
            }
            // True only in the frame in which Look has just found the copy, so the launch velocity
            // is read before the flight can change it. The copy found before the loop is a full
            // frame old by now and is not checked.
            if (t.engine.time() - watch.copies[i].born < kFrame / 2) {  // its first frame of flight
                ASSERT_TRUE(n->body);
                EXPECT_FALSE(n->body->kinematic);
                EXPECT_LE(std::abs(n->body->velocity.x), 4.0f);
                EXPECT_GT(n->body->velocity.y, 0.0f) << "leaves upward";
                sides.insert(n->body->velocity.x < 0 ? -1 : 1);
            }
        }
    }
    ASSERT_EQ(watch.copies.size(), 24u);
    for (std::size_t i = 0; i < gone_at.size(); ++i)
        EXPECT_NEAR(gone_at[i], 0.8, kFrame + 1e-6) << "copy " << i;
    EXPECT_EQ(sides.size(), 2u) << "drifts both ways";
}

// The score counts up while the copies and the praise fly: the top bar's plates and their
// figures draw over every one of them, frame after frame.
TEST(ClearingEffects, TheTopBarDrawsOverEverythingTheClearThrows) {
    Table t;
    t.FullLines({2}, {5});
    t.Clear("single");
    const std::vector<const eng::Node*> bar = {
        t.gp().screens.UI_WT_score, t.gp().scoring.txtScore, t.gp().screens.UI_WT_best,
        t.gp().scoring.txtBestScore, t.gp().screens.UI_WT_puase};
    const eng::Node& effects = t.Effects();
    bool sawPraise = false;
    int effectsSeen = 0;
    for (int frame = 0; frame < 90; ++frame) {
        t.Step();
        std::vector<eng::DrawEntry> order;
        t.engine.scene().collect_draw_order(order);
        std::size_t lastEffect = 0, firstBar = order.size();
        // A later place in the draw order covers an earlier one. It is therefore enough that the
        // last effect comes before the first node of the bar.
        for (std::size_t i = 0; i < order.size(); ++i) {
            const eng::Node* n = order[i].node;
            if (std::find(bar.begin(), bar.end(), n) != bar.end()) firstBar = std::min(firstBar, i);
            // The layer node itself is left out; only what was thrown onto it counts.
            if (n != &effects && n->is_descendant_of(&effects)) {
                lastEffect = std::max(lastEffect, i);
                ++effectsSeen;
                sawPraise = sawPraise || n->name.find("sampleEffect") != std::string::npos;
            }
        }
        ASSERT_LT(firstBar, order.size()) << "the top bar shows while playing";
        EXPECT_LT(lastEffect, firstBar) << "frame " << frame;
    }
    // Without any effects the order check would hold trivially, so the test also demands that
    // effects, and the praise among them, were really drawn.
    EXPECT_GT(effectsSeen, 0);
    EXPECT_TRUE(sawPraise);
}

// The praise rises over the board and sinks back as it fades: never behind the top bar (drawn
// over the clear's effects, so it would show clipped), nor over the count beside it, whichever
// way it is thrown and whatever the screen's shape.
TEST(ClearingEffects, ThePraiseStaysClearOfTheTopBarAndTheCount) {
    const struct {
        int width, height;
    } screens[] = {{720, 1280}, {1080, 2340}, {720, 1680}, {1920, 1080}};
    for (const auto& screen : screens) {
        for (std::uint64_t round = 0; round < 6; ++round) {
            SCOPED_TRACE(std::to_string(screen.width) + "x" + std::to_string(screen.height) +
                         ", round " + std::to_string(round));
            Table t;
            t.engine.scene().set_screen_size(screen.width, screen.height);
            t.gp().FitCanvasToScreen();
            // Seeded after the scene is built and before the clear, so the round number decides
            // how the praise is thrown and a failing round can be repeated.
            t.engine.random().seed(300 + round);
            t.FullLines({3}, {6});
            CopyWatch watch;
            t.Clear("single");
            GamePlay& gp = t.gp();
            const eng::Scene& scene = t.engine.scene();
            int praiseFrames = 0;
            for (int frame = 0; frame < 90; ++frame) {
                t.Step();
                watch.Look(t);
                std::vector<test::ScreenBox> praise;
                for (const eng::NodeRef& ref : watch.texts)
                    if (const eng::Node* text = ref.get()) {
                        auto boxes = test::DrawnBoxes(scene, *text);
                        praise.insert(praise.end(), boxes.begin(), boxes.end());
                    }
                // Frames before the praise appears or after it has gone have nothing to compare.
                // The count of the others is checked at the end, so the test cannot pass by never
                // seeing any praise.
                if (praise.empty()) continue;
                ++praiseFrames;
                for (const eng::Node* covered :
                     {gp.screens.UI_WT_score, gp.screens.UI_WT_best, gp.screens.UI_WT_puase,
                      gp.screens.UI_Button_puase, gp.cells.UI_Count_Effect}) {
                    // The result describes the first overlap found and is empty if there is none,
                    // so a failure prints which boxes met.
                    const std::string overlap =
                        test::FirstOverlap(praise, test::DrawnBoxes(scene, *covered));
                    ASSERT_EQ(overlap, "") << "frame " << frame;
                }
            }
            EXPECT_GT(praiseFrames, 30) << "the praise shows for a good half second";
        }
    }
}

TEST(ClearingEffects, PraiseSpinsEitherWayAndIsGoneAfterOneSecond) {
    std::set<int> spins;
    for (std::uint64_t round = 0; round < 8; ++round) {
        Table t;
        t.engine.random().seed(100 + round);
        t.FullLines({4}, {});
        CopyWatch watch;
        t.Clear("single");
        // Stops in the very frame in which the praise is found, so its spin and time of birth are
        // read at the start of its flight. If the clear ends without any, the assertion below
        // fails instead of the loop running on.
        while (watch.texts.empty() && t.Running("CheckForRowColumn")) {
            t.Step();
            watch.Look(t);
        }
        ASSERT_EQ(watch.texts.size(), 1u);
        const double born = t.engine.time();
        eng::Node* text = watch.texts[0].get();
        ASSERT_TRUE(text && text->body);
        EXPECT_NE(text->body->angular_velocity, 0.0f);
        spins.insert(text->body->angular_velocity < 0 ? -1 : 1);
        // Gives up after 2 s, so praise that never goes fails the check for 1 s and does not hang
        // the test.
        while (watch.texts[0].get() && t.engine.time() - born < 2)
            t.Step();
        EXPECT_NEAR(t.engine.time() - born, 1.0, kFrame + 1e-6);
    }
    // Eight seeds must give both directions between them; one round alone can show only one.
    EXPECT_EQ(spins.size(), 2u);
}

}  // namespace
}  // namespace tess
