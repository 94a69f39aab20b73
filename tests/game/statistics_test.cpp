// The player's statistics: what a finished game leaves in the profile, and the panel on the home
// screen that shows it. Driven through the real scene and its handlers, on simulated time.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bot/autoplay.h"
#include "game/layout/screen_layout.h"
#include "game_fixture.h"

namespace tess {
namespace {

TEST(Statistics, EachFinishedGameIsCountedAsTheGameCountedIt) {
    // Seeded before the scene is built, so the bot meets the same random choices on each run and
    // the check that lines were cleared stays dependable.
    test::GameScene game({.before_build = [](eng::Engine& e) { e.random().seed(3); }});
    eng::LogCapture quiet;
    Autoplayer bot(game.engine, game.h);
    game.Step(6);
    const GameResult first = bot.PlayGame();
    // Read before the second game starts, because the field follows the current game and would no
    // longer hold the first one's figure.
    const int firstMost = game.h.gamePlay->scoring.MostLinesAtOnce;
    const GameResult second = bot.PlayGame();
    // If no line were cleared, the line totals below would compare 0 with 0 and prove nothing.
    ASSERT_GT(first.lines + second.lines, 0) << "the seed should clear lines";

    const eng::PlayerStatistics s = tess::seams().profile().statistics();
    EXPECT_EQ(s.all.games, 2);
    EXPECT_EQ(s.all.total_score, first.score + second.score);
    EXPECT_EQ(s.all.best_score, std::max(first.score, second.score));
    EXPECT_GT(s.all.best_when, 0);
    EXPECT_EQ(s.all.longest_moves, std::max(first.moves, second.moves));
    EXPECT_EQ(s.all.lines, first.lines + second.lines);
    EXPECT_EQ(s.all.most_lines, std::max(firstMost, game.h.gamePlay->scoring.MostLinesAtOnce));
    EXPECT_GE(s.all.most_lines, 1);
    // Oldest first. The chart on the panel relies on this order.
    EXPECT_EQ(s.recent, (std::deque<std::int64_t>{first.score, second.score}));
    ASSERT_EQ(s.by_mode.size(), 1u);
    EXPECT_EQ(s.by_mode.at("classic").games, 2);
}

// A returning player's profile, and the home screen up.
struct StatsPanel : test::QuietLog, test::GameScene {
    // The bases are built before the members, so the games are in the profile and the scene is up
    // by the time bot receives engine and h.
    StatsPanel()
        : GameScene({.before_build =
                         [](eng::Engine&) {
                             // Moves and lines follow from the score: 120 gives 12 moves and 3
                             // lines, 480 gives 48 and 12, 240 gives 24 and 6, and 0 gives none.
                             // The expected figures in the panel test come from these.
                             for (int score : {120, 480, 240, 0})
                                 tess::seams().profile().add_game({.mode = "classic",
                                                                   .score = score,
                                                                   .moves = score / 10,
                                                                   .lines = score / 40,
                                                                   .most_lines = score > 0 ? 2 : 0,
                                                                   .when = 1797465600});
                         }}),
          bot(engine, h) {
        StepSeconds(1.5);  // the home screen's plates are in
    }
    GamePlay& gp() { return *h.gamePlay; }
    // Searches below the panel only. A wrong name throws, which fails the test with that name in
    // the message instead of following a null pointer.
    eng::Node& Find(std::string_view name) {
        eng::Node* n = gp().popups.UI_pop_stats->find_descendant(name);
        if (!n) throw std::invalid_argument("no " + std::string(name) + " on the panel");
        return *n;
    }
    std::string Text(std::string_view name) { return Find(name).text->text; }
    // The flag and the node are separate pieces of state, and the panel counts as open only when
    // they agree.
    bool Up() const { return Entity::IsStatsPop && h.gamePlay->popups.UI_pop_stats->active_self(); }
    // Searches the whole scene, because btn_stats sits on the home screen and not on the panel.
    // Gives false when there is no such button or the press does not go through.
    bool Press(std::string_view name) {
        eng::Node* n = engine.scene().find(std::string(name));
        return n && bot.Press(*n);
    }

    Autoplayer bot;
};

TEST(Statistics, ThePanelShowsTheFiguresAndABarPerRecentGame) {
    StatsPanel t;
    ASSERT_TRUE(t.Press("btn_stats"));
    t.StepSeconds(1);
    ASSERT_TRUE(t.Up());
    // From the four games: 120 + 480 + 240 + 0 = 840, divided by 4 is 210. The longest is 48
    // moves, and 3 + 12 + 6 + 0 makes 21 lines. The game that scored 0 counts in the average.
    EXPECT_EQ(t.Text("stats_games"), "4");
    EXPECT_EQ(t.Text("stats_average"), "210");
    // Only the score at the front of this label is compared, not what may follow it.
    EXPECT_EQ(t.Text("stats_best").substr(0, 3), "480");
    EXPECT_EQ(t.Text("stats_total"), "840");
    EXPECT_EQ(t.Text("stats_longest"), "48 moves");
    EXPECT_EQ(t.Text("stats_lines"), "21");
    EXPECT_EQ(t.Text("stats_most"), "2 lines");
    EXPECT_EQ(t.Text("stats_mode_0"), "Classic: 4 games, best 480, average 210");

    // Oldest to newest from the left, ending at the right edge; the best stands tallest.
    eng::Node& chart = t.Find("stats_chart");
    const auto bar = [&](int i) -> eng::Node& {
        return *chart.find_child("bar_" + std::to_string(i));
    };
    // The chart has 20 bars filled from the right, so four games use bars 16 to 19, holding 120,
    // 480, 240 and 0 in that order, and bars 0 to 15 stay hidden.
    for (int i = 0; i < 16; ++i)
        EXPECT_FALSE(bar(i).active_self()) << i;
    for (int i = 16; i < 20; ++i)
        EXPECT_TRUE(bar(i).active_self()) << i;
    // Bar heights are proportional to the score, so 480 stands exactly twice as tall as 240.
    EXPECT_FLOAT_EQ(bar(17).size.y, 2 * bar(18).size.y);  // 480 beside 240
    EXPECT_GT(bar(19).size.y, 0) << "a game of 0 still shows";
    // The bar of the game that scored 0 has a small height of its own, which must still stay below
    // the bar for 120.
    EXPECT_LT(bar(19).size.y, bar(16).size.y);
    EXPECT_FALSE(t.Find("stats_empty").active_self());
}

TEST(Statistics, ThePanelClosesByTheBackKeyAndByItsButtonAndNothingElseActs) {
    StatsPanel t;
    // One scene serves all three ways, so each round also shows that the panel opens again after
    // the previous way of closing it.
    for (const char* way : {"back key", "close button", "Tab and Enter"}) {
        SCOPED_TRACE(way);
        ASSERT_TRUE(t.Press("btn_stats"));
        t.StepSeconds(1);
        ASSERT_TRUE(t.Up());
        // Made a std::string so that the comparisons below look at the text and not at pointer
        // values.
        const std::string how = way;
        if (how == "back key") {
            t.engine.input().back_key();
        } else if (how == "close button") {
            ASSERT_TRUE(t.Press("btn_close_stats"));
        } else {
            // The panel's backdrop covers the home screen: its close button is all Tab finds.
            eng::ButtonFocus& focus = t.engine.input().focus();
            // Compares the full list, so a home screen button that could still be reached behind
            // the panel would fail here.
            ASSERT_EQ(eng::ButtonFocus::pressable(t.engine.scene()),
                      std::vector<eng::Node*>{t.engine.scene().find("btn_close_stats")});
            // step() moves the focus onto the only button there is, and press() then acts on
            // whatever has the focus.
            focus.step(t.engine.scene());
            ASSERT_TRUE(focus.press(t.engine.scene()));
        }
        t.StepSeconds(1);
        EXPECT_FALSE(Entity::IsStatsPop);
        EXPECT_FALSE(t.gp().popups.UI_pop_stats->active_self());
        EXPECT_FALSE(Entity::IsQuitPop) << "the back key closed the panel only";
        EXPECT_FALSE(Entity::IsPlaying);
    }
    // With the panel gone the back key is the home screen's again.
    t.engine.input().back_key();
    // Time for the quit popup to react. The same key left IsQuitPop false while the panel was
    // open.
    t.StepSeconds(1);
    EXPECT_TRUE(Entity::IsQuitPop);
}

TEST(Statistics, TheModesGrooveIsAsTallAsTheLinesItHolds) {
    using namespace Layout;
    // The rows build on each other, because the profile keeps its games: the third adds one plus
    // game to the two classic ones, which makes two modes. Reordering the rows would break the
    // expected grooves.
    const struct {
        const char* what;
        std::vector<const char*> modes;  // a game of each
        const char* sprite;
        float half;  // the groove's half height on that sprite
    } cases[] = {
        {"no game yet", {}, "pop_stats", kStatsModeGrooveHalf1},
        {"one mode", {"classic", "classic"}, "pop_stats", kStatsModeGrooveHalf1},
        {"a second mode", {"plus"}, "pop_stats_two", kStatsModeGrooveHalf2},
    };
    // One profile, games added between the panel's openings: each opening fits what it shows.
    test::QuietLog quiet;
    test::GameScene game;
    game.StepSeconds(1.5);
    Autoplayer bot(game.engine, game.h);
    GamePlay& gp = *game.h.gamePlay;
    eng::Node& layer = *gp.popups.UI_pop_stats->find_child("in_layer");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* mode : c.modes)
            tess::seams().profile().add_game({.mode = mode, .score = 10, .when = 1797465600});
        ASSERT_TRUE(bot.Press(*gp.screens.UI_wood_bottom->find_child("btn_stats")));
        game.StepSeconds(1);
        // The panel swaps its background sprite by the number of modes, and the sprite and the
        // half height in a row belong together.
        EXPECT_EQ(layer.image->sprite, game.engine.sprites().id(c.sprite));
        // Counts the lines that have text. A profile without games still shows one, so the first
        // two rows both expect 1.
        int lines = 0;
        for (const char* name : {"stats_mode_0", "stats_mode_1"}) {
            // The box is centred on its anchored position, so half its height is added for the top
            // and taken away for the bottom. Both edges have to stay within the groove around
            // kStatsModesY.
            const eng::Node& line = *layer.find_child(name);
            if (line.text->text.empty()) continue;
            ++lines;
            // Its text box inside the groove, from top to bottom.
            EXPECT_LE(line.anchored_position.y + line.size.y / 2, kStatsModesY + c.half) << name;
            EXPECT_GE(line.anchored_position.y - line.size.y / 2, kStatsModesY - c.half) << name;
        }
        EXPECT_EQ(lines, c.half == kStatsModeGrooveHalf2 ? 2 : 1) << "no empty line in the groove";
        // Closes the panel so that the next row opens it afresh and it is filled from the enlarged
        // profile.
        game.engine.input().back_key();
        game.StepSeconds(1);
    }
}

// A Korean game says it all in Korean, in the Korean face; the numbers keep the display face.
TEST(Statistics, AKoreanGameFillsThePanelInKorean) {
    test::QuietLog quiet;
    // The language is set before the scene is built, so texts written during building, such as the
    // saving caption checked at the end, come out in Korean too.
    test::GameScene game({.before_build = [](eng::Engine&) {
        GameContext::current().language = Language::ko;
        tess::seams().profile().add_game({.mode = "classic",
                                          .score = 120,
                                          .moves = 1,
                                          .lines = 3,
                                          .most_lines = 2,
                                          .when = 1797465600});
        tess::seams().profile().add_game({.mode = "plus",
                                          .score = 60,
                                          .moves = 5,
                                          .lines = 1,
                                          .most_lines = 1,
                                          .when = 1797465600});
    }});
    game.StepSeconds(1.5);
    GamePlay& gp = *game.h.gamePlay;
    // Calls the handler directly, since this test is about the texts and not about pressing the
    // button.
    gp.OpenStatsPop();
    game.StepSeconds(1);
    const auto label = [&](std::string_view name) -> const eng::TextPart& {
        return *gp.popups.UI_pop_stats->find_descendant(name)->text;
    };
    // The longest of 1 and 5 moves. The next check likewise takes the larger of 2 and 1 lines.
    EXPECT_EQ(label("stats_longest").text, "5수");
    EXPECT_EQ(label("stats_most").text, "2줄");
    EXPECT_EQ(label("stats_mode_0").text, "클래식: 1판, 최고 120, 평균 120");
    EXPECT_EQ(label("stats_mode_1").text, "플러스: 1판, 최고 60, 평균 60");
    // The text is checked although two games exist, as the label is filled in whether or not the
    // panel has a use for it.
    EXPECT_EQ(label("stats_empty").text, "끝낸 게임이 여기에 쌓입니다");
    // These three labels contain Korean words and need that face. stats_games holds just a number
    // and stays with the display face.
    for (const char* name : {"stats_longest", "stats_mode_0", "stats_empty"})
        EXPECT_EQ(label(name).font, kKoreanFont) << name;
    EXPECT_EQ(label("stats_games").font, kDisplayFont);
    // A popup outside the statistics panel, owned by the cloud save manager, to show that the
    // language reaches it as well.
    eng::Node* saving = CGoogleplayGameServiceManager::instance->POP_saving;
    ASSERT_TRUE(saving);
    EXPECT_EQ(saving->find_descendant("caption")->text->text, "저장 중...");
}

TEST(Statistics, AFreshProfileShowsAnEmptyChartAndDashes) {
    test::GameScene game;
    eng::LogCapture quiet;
    game.StepSeconds(1.5);
    GamePlay& gp = *game.h.gamePlay;
    gp.OpenStatsPop();
    game.StepSeconds(1);
    eng::Node* panel = gp.popups.UI_pop_stats;
    EXPECT_EQ(panel->find_descendant("stats_games")->text->text, "0");
    // With no game there is no best score, and the dash sets that apart from a best score of 0.
    // The number of games is a real 0 and is shown as one.
    EXPECT_EQ(panel->find_descendant("stats_best")->text->text, "-");
    EXPECT_TRUE(panel->find_descendant("stats_empty")->active_self());
    // Bars fill from the right, so the newest game would take bar 19. With that one hidden, the
    // chart holds no game.
    EXPECT_FALSE(panel->find_descendant("bar_19")->active_self());
}

}  // namespace
}  // namespace tess
