// The flow between the screens: home, playing, pause and the end screen's way home.
#include "game/play/screen_flow.h"

#include <optional>
#include <string>

#include "engine/engine.h"
#include "game/layout/screen_layout.h"
#include "game/play/game_play.h"
#include "game/records/entity.h"
#include "game/services/ad_mob.h"

namespace tess {

namespace {
using eng::ease::in_back;
using eng::ease::in_out_expo;
using eng::ease::out_back;
using Layout::kPauseButtonUnderPanels;
using Layout::kScreens;
}  // namespace

// The best plate stays out when no best is stored. ShowPlaque puts the wood behind the plates if
// either number is above 0, so a latest score of 40 is enough even with a best of 0. Both wiggle
// chains start here.
void ScreenFlow::ShowHomeScreen() {
    if (game_.scoring.BestScore > 0) {
        Tw().scale(*UI_WC_best, {0.97f, 0.97f, 1}, 0.3f);
        Tw().move_local_y(*UI_WC_best, kScreens.WC_best.home.y, 0.5f)
            .set_ease(in_back)
            .on_start([this] { game_.PlayWood2(); });
    }
    ShowHomeScorePlate(0);
    ShowPlaque(game_.scoring.BestScore > 0 || HomeScore() > 0);
    start_routine("BtnAction", BtnAction());
    start_routine("BtnAction2", BtnAction2());
}

// One turn of an endless chain: wait, wiggle, then start the same routine again. `name` is taken
// by value because the coroutine still needs it after its wait, when a caller's string could be
// gone.
eng::Routine ScreenFlow::Wiggle(eng::Node* button, std::string name) {
    co_await eng::wait(3);
    // The resume disc stands in the start button's socket while a game waits, and wiggles for it.
    if (button == UI_Button_start && GameWaits()) button = UI_Button_resume;
    // A null button skips only the wiggle; the chain goes on.
    if (eng::Node* b = button) {
        // Each delay is the moment the turn before it ends: 0.05, then 0.05 + 0.1 = 0.15, 0.25 and
        // 0.35. A changed duration has to move the later delays with it. The whole wiggle takes
        // 0.4 s and leaves the button at 0 degrees.
        Tw().rotate_z(*b, 15, 0.05f).set_ease(eng::ease::linear);
        Tw().rotate_z(*b, -15, 0.1f).set_ease(eng::ease::linear).set_delay(0.05f);
        Tw().rotate_z(*b, 15, 0.1f).set_ease(eng::ease::linear).set_delay(0.15f);
        Tw().rotate_z(*b, -15, 0.1f).set_ease(eng::ease::linear).set_delay(0.25f);
        Tw().rotate_z(*b, 0, 0.05f).set_ease(eng::ease::linear).set_delay(0.35f);
    }
    // A fresh run of the same routine under the same name, so stopping by name stops the chain.
    // (Through the named routine, not a call of this one: the call only makes the coroutine,
    // but a compiler that reads it as endless recursion refuses the build.)
    start_routine(name, name == "BtnAction" ? BtnAction() : BtnAction2());
}

// Not a coroutine itself: it hands on the one Wiggle makes, which is why Wiggle can restart the
// chain through it.
eng::Routine ScreenFlow::BtnAction() {
    return Wiggle(UI_Button_start, "BtnAction");
}

eng::Routine ScreenFlow::BtnAction2() {
    return Wiggle(UI_Button_replay, "BtnAction2");
}

// Three waves, set by their delays: the home plates leave at once, the panels from 0.5 s, and the
// top bar comes from 1.4 s, after the centre panels have finished sliding at 0.5 + 0.8 = 1.3 s.
// The start button's wiggle is stopped first, since it would turn the same node as the rotation
// below.
void ScreenFlow::BringInPlayingScreen() {
    stop_routines("BtnAction");
    Entity::IsPlaying = true;
    PlaySound("button");

    Tw().move_local_y(*UI_WC_best, kScreens.WC_best.playing.y, 0.5f)
        .set_ease(out_back)
        .on_start([this] { game_.PlayWood2(); });
    Tw().scale(*UI_WC_best, {1, 1, 1}, 0.3f);
    Tw().move_local_y(*UI_WC_score, kScreens.WC_score.playing.y, 0.5f).set_ease(out_back);
    Tw().scale(*UI_WC_score, {1, 1, 1}, 0.3f);

    Tw().move_local_y(*UI_wood_top, kScreens.wood_top.playing.y, 0.6f)
        .set_delay(0.5f)
        .set_ease(in_back);
    Tw().move_local_y(*UI_wood_bottom, kScreens.wood_bottom.playing.y, 0.6f)
        .set_delay(0.5f)
        .set_ease(in_back);
    Tw().rotate_z(*UI_Button_start, kScreens.Button_start.playing.rotation, 0.8f).set_ease(in_back);
    Tw().move_local_x(*UI_wood_center, kScreens.wood_center.playing.x, 0.8f)
        .set_delay(0.5f)
        .set_ease(in_out_expo)
        .on_start([this] { game_.PlayWood1(); });
    Tw().move_local_x(*UI_wood_puzzle, kScreens.wood_puzzle.playing.x, 0.8f)
        .set_delay(0.5f)
        .set_ease(in_out_expo);

    for (eng::Node* plate : {UI_WT_best, UI_WT_score, UI_WT_puase})
        Tw().scale(*plate, {0.97f, 0.97f, 1}, 0.3f).set_delay(1.4f);
    Tw().move_local_y(*UI_WT_best, kScreens.WT_best.playing.y, 0.5f)
        .set_delay(1.4f)
        .set_ease(in_back)
        .on_start([this] { game_.PlayWood2(); });
    Tw().move_local_y(*UI_WT_score, kScreens.WT_score.playing.y, 0.5f)
        .set_delay(1.4f)
        .set_ease(in_back);
    // This tween belongs to the last wave, so its completion at 1.4 + 0.5 = 1.9 s marks the end of
    // the whole change of screens.
    Tw().move_local_y(*UI_WT_puase, kScreens.WT_puase.playing.y, 0.5f)
        .set_delay(1.4f)
        .set_ease(in_back)
        .on_complete([this] { OnStartComplete(); });
}

// Runs once the top bar is down. The pause button comes to the front, undoing
// kPauseButtonUnderPanels, and the marks that main_new_mark put up are hidden.
void ScreenFlow::OnStartComplete() {
    UI_Button_puase->set_as_last_sibling();
    for (eng::Node* panel : {UI_wood_center, UI_wood_bottom})
        if (eng::Node* mark = panel->find_child("new")) mark->set_active(false);
}

// The way back from a finished game, with the waves in reverse: top bar up at once, panels in from
// 0.3 s, plates from 1.4 s.
void ScreenFlow::OnEndActive() {
    ShowResumeButton();
    // Score is asked here, not HomeScore: LatestScore still holds an earlier game's result until
    // the count-up started below has run.
    ShowPlaque(game_.scoring.BestScore > 0 || game_.scoring.Score > 0);
    UI_Button_puase->set_sibling_index(kPauseButtonUnderPanels);
    Tw().move_local_y(*UI_WT_best, kScreens.WT_best.home.y, 0.5f)
        .set_ease(out_back)
        .on_start([this] { game_.PlayWood2(); });
    Tw().move_local_y(*UI_WT_score, kScreens.WT_score.home.y, 0.5f).set_ease(out_back);
    Tw().move_local_y(*UI_WT_puase, kScreens.WT_puase.home.y, 0.5f).set_ease(out_back);
    for (eng::Node* plate : {UI_WT_best, UI_WT_score, UI_WT_puase})
        Tw().scale(*plate, {1, 1, 1}, 0.3f);

    Tw().move_local_x(*UI_wood_center, kScreens.wood_center.home.x, 0.8f)
        .set_delay(0.3f)
        .set_ease(in_out_expo)
        .on_start([this] { game_.PlayWood1(); });
    Tw().move_local_x(*UI_wood_puzzle, kScreens.wood_puzzle.home.x, 0.8f)
        .set_delay(0.3f)
        .set_ease(in_out_expo);
    Tw().move_local_y(*UI_wood_top, kScreens.wood_top.home.y, 0.6f)
        .set_delay(0.5f)
        .set_ease(out_back);
    Tw().move_local_y(*UI_wood_bottom, kScreens.wood_bottom.home.y, 0.6f)
        .set_delay(0.5f)
        .set_ease(out_back);
    Tw().rotate_z(*UI_Button_start, kScreens.Button_start.home.rotation, 0.8f)
        .set_delay(0.9f)
        .set_ease(out_back);
    // Wiggle waits 3 s before it turns anything, so it cannot disturb the button's own turn, which
    // ends at 0.9 + 0.8 = 1.7 s.
    start_routine("BtnAction", BtnAction());

    if (game_.scoring.BestScore > 0 || game_.scoring.Score > 0) {
        Tw().scale(*UI_WC_best, {0.97f, 0.97f, 1}, 0.3f).set_delay(1.4f);
        Tw().move_local_y(*UI_WC_best, kScreens.WC_best.home.y, 0.5f)
            .set_delay(1.4f)
            .set_ease(in_back)
            .on_start([this] { game_.PlayWood2(); });
        if (game_.scoring.BestScore > 0 && game_.scoring.IsBest)
            start_routine("main_new_mark", main_new_mark());
    }
    // A game that ended on 0 gets neither a score plate nor a count-up.
    if (game_.scoring.Score > 0) {
        Tw().scale(*UI_WC_score, {0.97f, 0.97f, 1}, 0.3f).set_delay(1.4f);
        Tw().move_local_y(*UI_WC_score, kScreens.WC_score.home.y, 0.5f)
            .set_delay(1.4f)
            .set_ease(in_back);
        game_.scoreCountUp = start_routine("UpdateScore2", game_.UpdateScore2(game_.scoring.Score));
    }
    // Set at once, while the panels are still moving; OfferResume relies on IsPlaying to tell
    // whether it may touch the home screen.
    Entity::IsGameEnd = true;
    Entity::IsPlaying = false;
}

// The marks appear after 1.4 s, just as the plates set off, and the stamp sounds at 1.4 + 0.83 =
// 2.23 s. IsBest is cleared last, so one record is marked once; the marks themselves stay up until
// OnStartComplete.
eng::Routine ScreenFlow::main_new_mark() {
    co_await eng::wait(1.4);
    for (eng::Node* panel : {UI_wood_center, UI_wood_bottom})
        if (eng::Node* mark = panel->find_child("new")) mark->set_active(true);
    co_await eng::wait(0.83);
    PlaySound("new_mark2");
    game_.scoring.IsBest = false;
}

// The way home from the pause screen. The pause panels leave first (0 to 0.6 s), the centre panels
// slide in as they finish, and the plates come last at 1.6 s.
void ScreenFlow::OnHomeActive() {
    Entity::IsPause = false;
    Entity::IsPlaying = false;
    Entity::IsGameEnd = true;
    // The game is not over: it waits in the start button's place, its score on the plate.
    ShowResumeButton();
    // ShowResumeButton has to run before this: HomeScore goes by whether the resume control is up,
    // and would otherwise give the last finished game's score.
    ShowPlaque(game_.scoring.BestScore > 0 || HomeScore() > 0);
    if (AdMob* ad = AdMob::instance) ad->ShowAd();
    if (UI_wood_top->image) UI_wood_top->image->sprite = engine().sprites().id("title_logo");
    UI_Button_puase->set_sibling_index(kPauseButtonUnderPanels);

    Tw().move_local_y(*UI_wood_top_pause, kScreens.wood_top_pause.home.y, 0.6f)
        .set_ease(in_back)
        .on_start([this] { game_.PlayLeather(); });
    Tw().move_local_y(*UI_wood_bottom_pause, kScreens.wood_bottom_pause.home.y, 0.6f)
        .set_ease(in_back);
    Tw().rotate_z(*UI_Button_replay, kScreens.Button_replay.home.rotation, 0.8f).set_ease(out_back);
    Tw().move_local_x(*UI_wood_center, kScreens.wood_center.home.x, 0.8f)
        .set_delay(0.6f)
        .set_ease(in_out_expo)
        .on_start([this] { game_.PlayWood1(); });
    Tw().move_local_x(*UI_wood_puzzle, kScreens.wood_puzzle.home.x, 0.8f)
        .set_delay(0.6f)
        .set_ease(in_out_expo);
    Tw().move_local_y(*UI_WT_best, kScreens.WT_best.home.y, 0.5f)
        .set_delay(0.8f)
        .set_ease(out_back)
        .on_start([this] { game_.PlayWood2(); });
    Tw().move_local_y(*UI_WT_score, kScreens.WT_score.home.y, 0.5f)
        .set_delay(0.8f)
        .set_ease(out_back);
    Tw().move_local_y(*UI_WT_puase, kScreens.WT_puase.home.y, 0.5f)
        .set_delay(0.8f)
        .set_ease(out_back);
    for (eng::Node* plate : {UI_WT_best, UI_WT_score, UI_WT_puase})
        Tw().scale(*plate, {0.97f, 0.97f, 1}, 0.3f).set_delay(0.8f);
    Tw().move_local_y(*UI_wood_top, kScreens.wood_top.home.y, 0.6f)
        .set_delay(1.1f)
        .set_ease(out_back);
    Tw().move_local_y(*UI_wood_bottom, kScreens.wood_bottom.home.y, 0.6f)
        .set_delay(1.1f)
        .set_ease(out_back);
    Tw().rotate_z(*UI_Button_start, kScreens.Button_start.home.rotation, 0.8f)
        .set_delay(1.5f)
        .set_ease(out_back);
    start_routine("BtnAction", BtnAction());
    // The best plate's delay matches the 1.6 s given to ShowHomeScorePlate, so both plates arrive
    // together.
    if (game_.scoring.BestScore > 0) {
        Tw().scale(*UI_WC_best, {0.97f, 0.97f, 1}, 0.3f).set_delay(1.6f);
        Tw().move_local_y(*UI_WC_best, kScreens.WC_best.home.y, 0.5f)
            .set_delay(1.6f)
            .set_ease(in_back)
            .on_start([this] { game_.PlayWood2(); });
    }
    ShowHomeScorePlate(1.6f);
}

// OnClosePause undoes each step here, so a change to one needs its match in the other. The pause
// button drops under the panels before they move, or it would stay in front of them.
void ScreenFlow::OnOpenPause() {
    PlaySound("button");
    game_.cells.all_block_off();
    UI_Button_puase->set_sibling_index(kPauseButtonUnderPanels);
    Tw().move_local_y(*UI_wood_top_pause, kScreens.wood_top_pause.pause.y, 0.6f)
        .set_ease(out_back)
        .on_start([this] { game_.PlayLeather(); });
    Tw().move_local_y(*UI_wood_bottom_pause, kScreens.wood_bottom_pause.pause.y, 0.6f)
        .set_ease(out_back);
    Tw().rotate_z(*UI_Button_replay, kScreens.Button_replay.pause.rotation, 0.8f)
        .set_delay(0.2f)
        .set_ease(out_back);
    Entity::IsPause = true;
}

// The panels go to their `playing` places, not the `home` ones that OnHomeActive uses. The blocks
// and the pause button are back at once, without waiting for the panels to leave.
void ScreenFlow::OnClosePause() {
    PlaySound("button");
    game_.cells.all_block_on();
    UI_Button_puase->set_as_last_sibling();
    Tw().move_local_y(*UI_wood_top_pause, kScreens.wood_top_pause.playing.y, 0.6f)
        .set_ease(in_back)
        .on_start([this] { game_.PlayLeather(); });
    Tw().move_local_y(*UI_wood_bottom_pause, kScreens.wood_bottom_pause.playing.y, 0.6f)
        .set_ease(in_back);
    Tw().rotate_z(*UI_Button_replay, kScreens.Button_replay.playing.rotation, 0.8f)
        .set_ease(out_back);
    Entity::IsPause = false;
}

// The sound switch: its two faces sit on the pause screen's bottom panel.
void ScreenFlow::OnSoundOn() {
    // The face on show is the one for the other state: btn_sound_off is up while the sound is on.
    SetChildActive(UI_wood_bottom_pause, "btn_sound_on", false);
    SetChildActive(UI_wood_bottom_pause, "btn_sound_off", true);
    // Must come before PlaySound, which plays nothing while IsSound is false.
    Entity::IsSound = true;
    PlaySound("button");
}

void ScreenFlow::OnSoundOff() {
    SetChildActive(UI_wood_bottom_pause, "btn_sound_off", false);
    SetChildActive(UI_wood_bottom_pause, "btn_sound_on", true);
    Entity::IsSound = false;
}

// With no document manager the start button is shown, as if no game waited.
void ScreenFlow::ShowResumeButton() {
    const GameDataManager* doc = GameDataManager::instance;
    ShowStartControls(doc && doc->CanResume());
}

// Start and resume are never both active after this. The resume control's active state is also the
// only record of a waiting game that GameWaits reads. Without a resume control nothing is changed.
void ScreenFlow::ShowStartControls(bool gameWaits) {
    if (!UI_Button_resume) return;
    UI_Button_resume->set_active(gameWaits);
    if (UI_Button_new_game) UI_Button_new_game->set_active(gameWaits);
    UI_Button_start->set_active(!gameWaits);
}

bool ScreenFlow::GameWaits() const {
    return UI_Button_resume && UI_Button_resume->active_self();
}

// The control being up is not enough: the document must still allow resuming and give a readable
// game. If any of these fails, the last finished score is used. With 120 in a waiting game and 300
// in LatestScore, the plate shows 120.
int ScreenFlow::HomeScore() const {
    const GameDataManager* doc = GameDataManager::instance;
    if (GameWaits() && doc && doc->CanResume())
        if (const std::optional<GameRecord> game = doc->ReadGame()) return game->score;
    return game_.scoring.LatestScore;
}

// The label is set even for 0, so it never keeps an old number, but the plate moves only for a
// score above 0.
void ScreenFlow::ShowHomeScorePlate(float delay) {
    const int score = HomeScore();
    SetLabel(game_.scoring.txtScore_Main_Layer, std::to_string(score));
    if (score <= 0) return;
    Tw().scale(*UI_WC_score, {0.97f, 0.97f, 1}, 0.3f).set_delay(delay);
    Tw().move_local_y(*UI_WC_score, kScreens.WC_score.home.y, 0.5f)
        .set_delay(delay)
        .set_ease(in_back);
}

// A call that changes nothing returns early, so a plaque already up does not fade in again.
void ScreenFlow::ShowPlaque(bool shown) {
    eng::Node* face = UI_wood_center->find_child("wood_center_face");
    if (!face || face->active_self() == shown) return;
    face->set_active(shown);
    if (!shown) return;
    // Set before the tween starts, so the wood fades in from nothing; hiding it is immediate.
    face->group_alpha = 0;
    Tw().group_alpha(*face, 1, 0.3f);
}

// Does nothing once play has begun, so a late answer cannot swap the controls under a running
// game. The controls are switched before the score plate is filled, because HomeScore depends on
// them.
void ScreenFlow::OfferResume() {
    if (!UI_Button_resume || Entity::IsPlaying) return;
    ShowResumeButton();
    UI_Button_resume->local_scale = {0, 0, 1};
    Tw().scale(*UI_Button_resume, {1, 1, 1}, 0.4f).set_ease(eng::ease::out_back);
    ShowHomeScorePlate(0);
    ShowPlaque(true);
}

}  // namespace tess
