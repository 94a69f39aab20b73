// The game controller's lifecycle, resetting for a new game, and the buttons that hand over to the
// game services and the device.
#include "game/play/game_play.h"

#include <string>

#include "engine/engine.h"
#include "game/records/entity.h"
#include "game/records/pref_keys.h"
#include "game/services/achievements.h"
#include "game/services/global.h"
#include "seams/device_actions.h"

namespace tess {

void GamePlay::awake() {
    instance.claim(this);
    FitCanvasToScreen();
    sounds.sound_obj = eng::AudioSource(engine().audio());
    LoadAchievementMarkers(seams().prefs());
}

void GamePlay::on_destroy() {
    engine().input().release_back(backClaim);
    if (instance != this) return;
    instance.release(this);
    if (BlockTrayManager::instance) BlockTrayManager::instance->game = {};
    if (GameDataManager::instance) GameDataManager::instance->game = {};
}

void GamePlay::start() {
    // The generator sits below the controller: it gets what it reads and resets here as hooks.
    if (BlockTrayManager* tray = BlockTrayManager::instance; tray && instance == this)
        tray->game = {.fillMode = [this] { return upcomingBlockFillMode; },
                      .resetGame = [this] { ResetGameState(); }};
    if (GameDataManager* doc = GameDataManager::instance; doc && instance == this)
        doc->game = {.setGameMode = [](GameMode mode) { GamePlayMode = mode; },
                     .gameInProgressFound = [this] { screens.OfferResume(); }};
    if (instance == this) ApplyStoredTheme();
    invoke(0.1f, [this] { Start_Act(); });
    // Escape with a piece picked by key puts it back; only the next one is the back key.
    backClaim = engine().input().claim_back([this] { return hand.KeyPutBack(); });
}

void GamePlay::FitCanvasToScreen() {
    eng::Scene& scene = engine().scene();
    double ratio =
        static_cast<double>(scene.screen_size().x) / static_cast<double>(scene.screen_size().y);
    scene.canvas().match_height = ratio < 0.5625 ? 0.0f : 1.0f;
    scene.apply_canvas();
}

void GamePlay::SetLabel(eng::Node* label, const std::string& text) {
    if (!label || !label->text) return;
    label->text->text = text;
    label->text->font = FontFor(text);
}

void GamePlay::SetChildActive(eng::Node* parent, std::string_view child, bool active) {
    if (!parent) return;
    if (eng::Node* c = parent->find_child(child)) c->set_active(active);
}

void GamePlay::ResetGameState() {
    // A move of the last game may still be clearing: none of it may reach the new one.
    stop_routines("PlaceObject");
    stop_routines("CheckForRowColumn");
    if (cells.UI_Count_Effect) cells.UI_Count_Effect->set_active(false);
    scoring.Reset();
    cells.ClearBombs();
}

// The buttons that hand over to the game services and the device

void GamePlay::OnShowBorad() {
    PlaySound("button");
    if (Global* g = Global::Instance()) g->ShowBoard();
    SetChildActive(screens.UI_wood_bottom, "new", false);
}

void GamePlay::OnShowAchievement() {
    PlaySound("button");
    if (Global* g = Global::Instance()) g->ShowAchievement();
}

void GamePlay::OnFavor() {
    PlaySound("button");
    if (Global* g = Global::Instance()) g->go_market();
}

void GamePlay::OnShare() {
    PlaySound("button");
    if (Global* g = Global::Instance()) g->ShareAndroidText();
}

void GamePlay::OnProvision() {
    PlaySound("button");
    if (Global* g = Global::Instance()) seams().device().open_url(g->settings.termsUrl);
}

}  // namespace tess
