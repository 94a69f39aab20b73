// The screens' scene as built: what shows at start, the pause button's place among the panels,
// the buttons' wiring through real presses, and the banner's strip kept free on every screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/build/screen_builders.h"
#include "game/layout/screen_layout.h"
#include "game/play/effects.h"
#include "game_fixture.h"

namespace tess {
namespace {

using Layout::kScreens;
using test::GameScene;
using test::GameSceneSetup;

struct Scene : test::QuietLog, GameScene {
    explicit Scene(const GameSceneSetup& setup = {}) : GameScene(setup) {
        StepSeconds(0.2);  // the home screen is set up 0.1 s in
    }
    GamePlay& gp() { return *h.gamePlay; }
    // A player's tap on the object's centre, through the input queue.
    void Tap(const eng::Node& n) {
        eng::Vec2 at = ScreenOf(n);
        engine.input().pointer_down(at);
        Step();
        engine.input().pointer_up(at);
        Step();
    }
};

eng::Node& Child(eng::Node* parent, std::string_view name) {
    eng::Node* c = parent ? parent->find_child(name) : nullptr;
    if (!c) throw std::runtime_error("no child " + std::string(name));
    return *c;
}

TEST(ScreensScene, StartsOnTheHomeScreenWithEverythingElseAwayOrHidden) {
    Scene t;
    GamePlay& gp = t.gp();
    for (eng::Node* popup : {gp.popups.UI_pop_rateus, gp.popups.UI_pop_quit,
                             gp.popups.UI_pop_newgame, gp.popups.UI_pop_gamesave}) {
        SCOPED_TRACE(popup->name);
        EXPECT_FALSE(popup->active_self());
        EXPECT_EQ(Child(popup, "bg").image->color, (eng::Color{0, 0, 0, 0}));
        EXPECT_TRUE(Child(popup, "bg").image->raycast_target) << "takes the presses when up";
        EXPECT_EQ(Child(popup, "in_layer").local_scale, (eng::Vec3{0, 0, 1}));
    }
    for (eng::Node* n :
         {gp.gameOver.UI_GameOver_Title, gp.gameOver.UI_GameOver_Btn,
          gp.gameOver.UI_GameOver_All_Btn, gp.gameOver.UI_GameOver_Counter,
          gp.gameOver.UI_Best_Effect, gp.popups.UI_Cross_Driftstone, gp.popups.UI_Cross_Quillmere})
        EXPECT_FALSE(n->active_self()) << n->name;
    for (eng::Node* panel : {gp.screens.UI_wood_center, gp.screens.UI_wood_bottom})
        EXPECT_FALSE(Child(panel, "new").active_self()) << panel->name;
    EXPECT_TRUE(Child(gp.screens.UI_wood_bottom_pause, "btn_sound_off").active_self());
    EXPECT_FALSE(Child(gp.screens.UI_wood_bottom_pause, "btn_sound_on").active_self());

    // The home panels in, the pause panels and the top bar away, the turning buttons as they
    // stand on the home screen.
    EXPECT_EQ(gp.screens.UI_wood_top->local_position().y, kScreens.wood_top.home.y);
    EXPECT_EQ(gp.screens.UI_wood_bottom->local_position().y, kScreens.wood_bottom.home.y);
    EXPECT_EQ(gp.screens.UI_wood_center->local_position().x, kScreens.wood_center.home.x);
    EXPECT_EQ(gp.screens.UI_wood_top_pause->local_position().y, kScreens.wood_top_pause.home.y);
    EXPECT_EQ(gp.screens.UI_wood_bottom_pause->local_position().y,
              kScreens.wood_bottom_pause.home.y);
    for (eng::Node* plate : {gp.screens.UI_WT_best, gp.screens.UI_WT_score, gp.screens.UI_WT_puase})
        EXPECT_EQ(plate->local_position().y, kScreens.WT_best.home.y) << plate->name;
    EXPECT_EQ(gp.screens.UI_Button_start->rotation, kScreens.Button_start.home.rotation);
    EXPECT_EQ(gp.screens.UI_Button_replay->rotation, kScreens.Button_replay.home.rotation);
    // No scores: the home plates stay where a game keeps them, out of sight.
    EXPECT_EQ(gp.screens.UI_WC_best->local_position().y, kScreens.WC_best.playing.y);
    EXPECT_EQ(gp.screens.UI_WC_score->local_position().y, kScreens.WC_score.playing.y);
    EXPECT_EQ(gp.screens.UI_WC_best->group_alpha, 0);
    EXPECT_EQ(gp.screens.UI_WC_score->group_alpha, 0);
}

// A plate only shows once a score has brought it home: a first game left through pause and home
// has none, and its plates, turned to full size by the start, stay out of sight.
TEST(ScreensScene, HomePlatesWithoutAScoreStayOutOfSightAfterAGameIsLeft) {
    Scene t;
    GamePlay& gp = t.gp();
    gp.OnStartButton();
    t.StepSeconds(2.0);
    gp.OnOpenPause();
    t.StepSeconds(1.0);
    gp.OnHomeActive();
    t.StepSeconds(2.5);
    EXPECT_FALSE(Entity::IsPlaying);
    EXPECT_EQ(gp.screens.UI_wood_center->local_position().x, kScreens.wood_center.home.x);
    for (eng::Node* plate : {gp.screens.UI_WC_best, gp.screens.UI_WC_score}) {
        EXPECT_EQ(plate->local_scale.x, 1) << plate->name;
        EXPECT_EQ(plate->group_alpha, 0) << plate->name;
    }
    EXPECT_FALSE(Child(gp.screens.UI_wood_center, "wood_center_face").active_in_hierarchy())
        << "nor does the bare wood they sit on";
}

TEST(ScreensScene, APlateWithAScoreComesToItsHomePlaceOnTheCentrePanel) {
    Scene t({.before_build = [](eng::Engine&) {
        tess::seams().prefs().set_int(PrefKeys::bestscore(GameMode::classic), 300);
    }});
    t.StepSeconds(0.6);
    GamePlay& gp = t.gp();
    EXPECT_FLOAT_EQ(gp.screens.UI_WC_best->local_position().y, kScreens.WC_best.home.y);
    EXPECT_FLOAT_EQ(gp.screens.UI_WC_best->local_scale.x, 0.97f);
    EXPECT_EQ(gp.screens.UI_WC_best->group_alpha, 1);
    // Its place reads in canvas units: the plate sits on the centre panel's wood.
    const eng::Node& wood = Child(gp.screens.UI_wood_center, "wood_center_face");
    const float per_unit = t.engine.scene().world_per_canvas_unit();
    const float plate_y = gp.screens.UI_WC_best->world_position().y / per_unit;
    const float wood_y = wood.world_position().y / per_unit;
    EXPECT_FLOAT_EQ(plate_y, kScreens.WC_best.home.y);
    EXPECT_LT(std::abs(plate_y - wood_y) + 50, wood.size.y / 2);
    EXPECT_EQ(gp.screens.UI_WC_score->group_alpha, 0) << "no last score yet";

    // A game begins: the plate fades as it sinks, and is gone before its panel slides away.
    gp.OnStartButton();
    t.StepSeconds(0.1);
    EXPECT_GT(*gp.screens.UI_WC_best->group_alpha, 0);
    EXPECT_LT(*gp.screens.UI_WC_best->group_alpha, 1);
    t.StepSeconds(0.3);
    EXPECT_EQ(gp.screens.UI_WC_best->group_alpha, 0);
    EXPECT_EQ(gp.screens.UI_wood_center->local_position().x, kScreens.wood_center.home.x);
}

// The flow moves the pause button between the third place among its siblings (under the panels)
// and the last (over everything).
TEST(ScreensScene, ThePauseButtonsTwoPlacesAreUnderEveryPanelAndOverEverything) {
    Scene t;
    GamePlay& gp = t.gp();
    eng::Node* screen = gp.screens.UI_Button_puase->parent();
    const std::vector<eng::Node*> panels = {
        gp.screens.UI_wood_top,    gp.screens.UI_wood_bottom,    gp.screens.UI_wood_center,
        gp.screens.UI_wood_puzzle, gp.screens.UI_wood_top_pause, gp.screens.UI_wood_bottom_pause};
    for (eng::Node* p : panels)
        ASSERT_EQ(p->parent(), screen) << p->name << " is the pause button's sibling";
    EXPECT_EQ(gp.screens.UI_Button_puase->sibling_index(), Layout::kPauseButtonUnderPanels)
        << "built there: the game starts on the home screen";

    for (bool playing : {true, false, true}) {
        if (playing)
            gp.screens.UI_Button_puase->set_as_last_sibling();
        else
            gp.screens.UI_Button_puase->set_sibling_index(Layout::kPauseButtonUnderPanels);
        const int at = gp.screens.UI_Button_puase->sibling_index();
        for (eng::Node* p : panels)
            EXPECT_EQ(p->sibling_index() < at, playing) << p->name;
        // The board, the tray and the plate it sits on stay under it either way.
        for (const eng::Node* n :
             {&t.boardNode(), gp.trayPlay.UI_TrayBLock, gp.screens.UI_WT_puase}) {
            const eng::Node* holder = n;
            while (holder->parent() != screen)
                holder = holder->parent();
            EXPECT_LT(holder->sibling_index(), at) << n->name;
        }
    }
}

TEST(ScreensScene, EveryButtonIsBoundAndCatchesPresses) {
    eng::LogCapture log;
    Scene t;
    EXPECT_FALSE(log.contains("scene designer")) << "the tables agree";
    for (const ButtonBinding& b : ButtonBindings()) {
        eng::Node* n = t.engine.scene().find(b.node);
        // Hidden objects are not found by the scene's search; look through the whole tree.
        if (!n) n = t.engine.scene().root().find_descendant(b.node);
        ASSERT_NE(n, nullptr) << b.node;
        ASSERT_TRUE(n->button && n->button->on_click) << b.node;
        EXPECT_TRUE(n->image && n->image->raycast_target) << b.node;
    }
}

TEST(ScreensScene, AButtonThatCannotBePressedFailsLoudly) {
    Scene t;
    eng::Node& canvas = t.engine.scene().root();
    NodeIndex nodes;
    eng::Node& picture = canvas.add_child("picture");
    picture.image = eng::ImagePart{{1, 1, 1, 1}, 0, false};
    nodes.add(picture);
    const ButtonBinding table[] = {
        {"picture", &GamePlay::OnOpenPause},
        {"NoSuchButton", &GamePlay::OnOpenPause},
    };
    eng::LogCapture log;
    auto missing = BindButtons(nodes, table, t.gp());
    EXPECT_EQ(missing, (std::vector<std::string_view>{"picture", "NoSuchButton"}));
    EXPECT_TRUE(log.has_warning("\"picture\" that catches presses"));
    EXPECT_FALSE(picture.button);
}

// Real taps through the input queue, screen after screen.
TEST(ScreensScene, TapsReachTheirHandlersAndPanelsKeepTapsOffWhatTheyCover) {
    Scene t;
    GamePlay& gp = t.gp();
    t.Tap(*gp.screens.UI_Button_start);
    EXPECT_TRUE(Entity::IsPlaying);
    t.StepSeconds(2.0);
    t.Tap(*gp.screens.UI_Button_puase);
    EXPECT_TRUE(Entity::IsPause);
    t.StepSeconds(1.0);
    t.Tap(Child(gp.screens.UI_wood_bottom_pause, "btn_sound_off"));
    EXPECT_FALSE(Entity::IsSound);
    t.Tap(Child(gp.screens.UI_wood_bottom_pause, "btn_sound_on"));
    EXPECT_TRUE(Entity::IsSound);
    t.Tap(*gp.screens.UI_Button_replay);
    EXPECT_FALSE(Entity::IsPause) << "the turning button is the resume control";
    t.StepSeconds(1.0);

    // Leave for home with the tray still dealt: the bottom panel covers it and takes the tap.
    t.Tap(*gp.screens.UI_Button_puase);
    t.StepSeconds(1.0);
    t.Tap(Child(gp.screens.UI_wood_bottom_pause, "btn_home"));
    EXPECT_FALSE(Entity::IsPlaying);
    t.StepSeconds(2.5);
    // The middle slot lies between the share and cloud buttons, under bare wood.
    ASSERT_NE(t.PieceIn(1), nullptr);
    ASSERT_TRUE(BlockOf(t.PieceIn(1))->able);
    t.engine.input().pointer_down(t.ScreenOf(t.Slot(1)));
    t.Step();
    EXPECT_FALSE(gp.hand.SelectedObject) << "a hidden tray piece was picked up through the panel";
    t.engine.input().pointer_up(t.ScreenOf(t.Slot(1)));
    t.Step();

    t.Tap(Child(gp.screens.UI_wood_bottom, "btn_cloud"));
    EXPECT_TRUE(Entity::IsSavePop);
    t.StepSeconds(1.0);
    t.Tap(Child(&Child(gp.popups.UI_pop_gamesave, "in_layer"), "btn_close_gamesave"));
    EXPECT_FALSE(Entity::IsSavePop);
}

// Every button a player can see, and every tray slot, stays above the banner's strip once its
// screen has come in.
TEST(ScreensScene, NothingToPressLiesInTheBannersStrip) {
    Scene t({.before_build = [](eng::Engine&) {
        tess::seams().prefs().set_int(PrefKeys::bestscore(GameMode::classic), 100);
    }});
    GamePlay& gp = t.gp();
    const float per_unit = t.engine.scene().world_per_canvas_unit();
    const float half_height = t.engine.scene().root().size.y / 2;
    auto check = [&](const char* screen) {
        SCOPED_TRACE(screen);
        t.StepSeconds(2.5);
        std::vector<eng::DrawEntry> order;
        t.engine.scene().collect_draw_order(order);
        int seen = 0;
        for (const eng::DrawEntry& e : order) {
            const eng::Node& n = *e.node;
            if (!n.button && n.name.rfind("objcontainer", 0) != 0) continue;
            float lo = 1e9f, hi = -1e9f;
            for (float x : {n.rect_min().x, n.rect_max().x})
                for (float y : {n.rect_min().y, n.rect_max().y}) {
                    const float cy = e.world.apply({x, y}).y / per_unit;
                    lo = std::min(lo, cy);
                    hi = std::max(hi, cy);
                }
            if (hi < -half_height || lo > half_height || hi == lo) continue;  // not on screen
            ++seen;
            EXPECT_GE(lo, -half_height + Layout::kBannerStrip) << n.name;
        }
        EXPECT_GT(seen, 0);
    };
    check("home");
    gp.OpenQuitPop();
    check("quit");
    gp.CloseQuitPop();
    gp.OpenGameSavePop();
    check("cloud save");
    gp.CloseGameSavePop();
    for (eng::Node* poster : {gp.popups.UI_Cross_Driftstone, gp.popups.UI_Cross_Quillmere}) {
        poster->set_active(true);
        check(poster->name.c_str());
        gp.OnCrossClose();
    }
    gp.OpenRateUsPop();
    check("rate us");
    gp.CloseRateUsPop();  // and the game it stood in for begins
    check("playing");
    gp.OnOpenPause();
    check("pause");
    gp.OnClosePause();
    t.StepSeconds(1);
    t.ClearTray();
    t.PutPiece(0, test::Kind("square3"));
    t.SetBoard({"########", "#.######", "########", "########", "########", "########", "########",
                "#######."});
    gp.CheckForRestObjectPlacing();
    check("continue");
    EXPECT_TRUE(gp.gameOver.UI_GameOver_Btn->active_in_hierarchy());
}

// The start and replay buttons wiggle every few seconds, run after run; a game stops the start
// button's.
TEST(ScreensScene, TheTurningButtonsWiggleRunAfterRunUntilAGameStopsTheStartButtons) {
    Scene t;
    GamePlay& gp = t.gp();
    auto wiggles = [&](eng::Node* button, double seconds) {
        const float rest = button->rotation;
        bool turned = false;
        for (double s = 0; s < seconds; s += test::kFrame) {
            t.Step();
            turned = turned || std::abs(button->rotation - rest) > 1;
        }
        return turned;
    };
    // The home screen came 0.1 s in; each run waits 3 s, then wiggles for 0.4 s.
    t.StepSeconds(0.5);
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        EXPECT_FALSE(wiggles(gp.screens.UI_Button_start, 2.2)) << "between wiggles";
        EXPECT_TRUE(wiggles(gp.screens.UI_Button_start, 0.8));
    }
    gp.screens.UI_Button_replay->rotation = 0;  // as on the pause screen
    EXPECT_TRUE(wiggles(gp.screens.UI_Button_replay, 3.5));
    gp.StartButtonActive();
    t.StepSeconds(1);
    EXPECT_FALSE(wiggles(gp.screens.UI_Button_start, 7)) << "turned away, and still";
    EXPECT_EQ(gp.screens.UI_Button_start->rotation, kScreens.Button_start.playing.rotation);
}

// The countdown draws the number the game writes as its golden digit; anything else as text.
TEST(ScreensScene, TheCountdownShowsTheDigitOfItsLabel) {
    Scene t;
    eng::Node& counter = *t.gp().gameOver.UI_GameOver_Counter;
    counter.set_active(true);
    const eng::Node& digit = Child(&counter, "digit");
    for (const char* n : {"5", "3", "0"}) {
        GamePlay::SetLabel(&counter, n);
        t.Step();
        EXPECT_TRUE(digit.active_self()) << n;
        EXPECT_EQ(digit.image->sprite, t.engine.sprites().id(std::string("count_") + n));
        EXPECT_EQ(counter.text->color.a, 0) << "the label itself stays clear";
    }
    GamePlay::SetLabel(&counter, "9");
    t.Step();
    EXPECT_FALSE(digit.active_self()) << "no sprite for it";
    EXPECT_EQ(counter.text->color.a, 1) << "the label shows it instead";
}

}  // namespace
}  // namespace tess
