// The rate-us, quit, new-game and cloud-save popups, and the cross-promotion's posters.
#include "game/play/popups.h"

#include <string>

#include "engine/engine.h"
#include "game/play/game_play.h"
#include "game/records/entity.h"
#include "game/records/pref_keys.h"
#include "game/services/cloud_save.h"
#include "game/services/global.h"
#include "seams/device_actions.h"

namespace tess {

namespace {
using eng::ease::in_back;
using eng::ease::out_back;

constexpr eng::Color kDim{0, 0, 0, 0.35f};
constexpr eng::Color kClear{0, 0, 0, 0};
}  // namespace

void Popups::OpenPopup(eng::Node& popup) {
    popup.set_active(true);
    if (eng::Node* bg = popup.find_child("bg")) Tw().color(*bg, kDim, 0.3f);
    if (eng::Node* panel = popup.find_child("in_layer"))
        Tw().scale(*panel, {1, 1, 1}, 0.6f).set_ease(out_back);
    PlaySound("popup_small");
}

void Popups::ClosePopup(eng::Node& popup, std::function<void()> complete) {
    if (eng::Node* bg = popup.find_child("bg")) Tw().color(*bg, kClear, 0.3f);
    if (eng::Node* panel = popup.find_child("in_layer"))
        Tw().scale(*panel, {0, 0, 1}, 0.3f).set_ease(in_back).on_complete(std::move(complete));
    else
        complete();
}

// Rate us

void Popups::OpenRateUsPop() {
    Entity::IsRateUs = true;
    OpenPopup(*UI_pop_rateus);
}

void Popups::OnRateUs() {
    if (Global* g = Global::Instance()) g->go_market();
    seams().prefs().set_int(PrefKeys::rateus, 10);
    Entity::IsRateUsAble = 10;
    CloseRateUsPop();
}

void Popups::CloseRateUsPop() {
    Entity::IsRateUs = false;
    ClosePopup(*UI_pop_rateus, [this] { CloseRateUsPop_Complete(); });
}

void Popups::CloseRateUsPop_Complete() {
    UI_pop_rateus->set_active(false);
    // The popup took the place of a game's start.
    game_.StartButtonActive();
}

// Quit

void Popups::OpenQuitPop() {
    Entity::IsQuitPop = true;
    OpenPopup(*UI_pop_quit);
}

void Popups::OnQuitGameYes() {
    PlaySound("button");
    // The desktop stands in for the phone, where yes quits; headless runs have nothing to quit.
    eng::DeviceActions& device = seams().device();
    if (device.stands_in_for_android()) device.quit();
}

void Popups::OnQuitGameNo() {
    PlaySound("button");
    CloseQuitPop();
}

void Popups::CloseQuitPop() {
    Entity::IsQuitPop = false;
    ClosePopup(*UI_pop_quit, [this] { CloseQuitPop_Complete(); });
}

void Popups::CloseQuitPop_Complete() {
    UI_pop_quit->set_active(false);
}

// A new game over a waiting one

void Popups::OpenNewGamePop() {
    Entity::IsNewGamePop = true;
    OpenPopup(*UI_pop_newgame);
}

void Popups::OnNewGameYes() {
    if (!Entity::IsNewGamePop) return;  // already on its way out
    PlaySound("button");
    Entity::IsNewGamePop = false;
    ClosePopup(*UI_pop_newgame, [this] { CloseNewGamePop_Complete(true); });
}

void Popups::OnNewGameNo() {
    if (!Entity::IsNewGamePop) return;
    PlaySound("button");
    CloseNewGamePop();
}

void Popups::CloseNewGamePop() {
    Entity::IsNewGamePop = false;
    ClosePopup(*UI_pop_newgame, [this] { CloseNewGamePop_Complete(false); });
}

void Popups::CloseNewGamePop_Complete(bool startNew) {
    UI_pop_newgame->set_active(false);
    // The start goes on as the button would have begun it: the rate-us offer may stand in.
    if (startNew) game_.StartNewGame();
}

// Cloud save

void Popups::OpenGameSavePop() {
    PlaySound("button");
    Global* g = Global::Instance();
    if (g && g->NetwordTest(false)) {
        g->MyShowToastMethod(Text(T::unconnected));
        return;
    }
    Entity::IsSavePop = true;
    OpenPopup(*UI_pop_gamesave);
}

void Popups::CloseGameSavePop() {
    Entity::IsSavePop = false;
    // A save or a load puts its overlay up as it closes the popup: the panel goes out of sight at
    // once, rather than swelling behind the overlay's smaller one on its way out.
    const auto* cloud = CGoogleplayGameServiceManager::instance.get();
    const bool covered = cloud && ((cloud->POP_saving && cloud->POP_saving->active_self()) ||
                                   (cloud->POP_loading && cloud->POP_loading->active_self()));
    if (eng::Node* panel = UI_pop_gamesave->find_child("in_layer"); panel && covered)
        panel->group_alpha = 0;
    ClosePopup(*UI_pop_gamesave, [this] { CloseGameSavePop_Complete(); });
}

void Popups::CloseGameSavePop_Complete() {
    UI_pop_gamesave->set_active(false);
    if (eng::Node* panel = UI_pop_gamesave->find_child("in_layer")) panel->group_alpha.reset();
}

void Popups::OnGameSaveUI() {
    if (auto* c = CGoogleplayGameServiceManager::instance.get()) c->ShowSelectUI();
}

void Popups::OnGameSave() {
    if (auto* c = CGoogleplayGameServiceManager::instance.get()) c->OpenSavedGame();
}

void Popups::OnGameLoad() {
    if (auto* c = CGoogleplayGameServiceManager::instance.get()) c->OpenLoadGame();
}

void Popups::OnCrossGoDriftstone() {
    PlaySound("button");
    if (Global* g = Global::Instance())
        seams().device().open_url("market://details?id=" + g->settings.driftstoneId);
    UI_Cross_Driftstone->set_active(false);
}

void Popups::OnCrossGoQuillmere() {
    PlaySound("button");
    if (Global* g = Global::Instance())
        seams().device().open_url("market://details?id=" + g->settings.quillmereId);
    UI_Cross_Quillmere->set_active(false);
}

void Popups::OnCrossClose() {
    PlaySound("button");
    UI_Cross_Driftstone->set_active(false);
    UI_Cross_Quillmere->set_active(false);
}

}  // namespace tess
