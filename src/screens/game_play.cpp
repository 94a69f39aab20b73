// The game controller's lifecycle, its flow between games, its sounds and the board dimming.
#include "screens/game_play.h"

#include <string>

#include "platform/engine.h"
#include "platform/log.h"
#include "records/entity.h"
#include "records/pref_keys.h"
#include "screens/sounds.h"
#include "services/achievements.h"

namespace tess {

void GamePlay::awake() {
    if (!instance) instance = this;
    FitCanvasToScreen();
    sound_obj = eng::AudioSource(engine().audio());
    LoadAchievementMarkers(engine().seams().prefs());
}

void GamePlay::on_destroy() {
    if (instance != this) return;
    instance = nullptr;
    if (BlockTrayManager::instance) BlockTrayManager::instance->game = {};
}

void GamePlay::start() {
    // The generator sits below the controller: it gets what it reads and resets here as hooks.
    if (BlockTrayManager* tray = BlockTrayManager::instance; tray && instance == this)
        tray->game = {.fillMode = [this] { return upcomingBlockFillMode; },
                      .resetGame = [this] { ResetGameState(); }};
    invoke(0.1f, [this] { Start_Act(); });
}

void GamePlay::FitCanvasToScreen() {
    eng::Scene& scene = engine().scene();
    double ratio =
        static_cast<double>(scene.screen_size().x) / static_cast<double>(scene.screen_size().y);
    scene.canvas().match_height = ratio < 0.5625 ? 0.0f : 1.0f;
    scene.apply_canvas();
}

void GamePlay::SetLabel(eng::Node* label, const std::string& text) {
    if (label && label->text) label->text->text = text;
}

namespace {
// No game scores below 0: such a stored score is damaged, and counting up from it would take
// weeks.
int LoadScore(eng::PrefStore& prefs, std::string_view key) {
    const int value = prefs.get_int(key, 0);
    if (value >= 0) return value;
    eng::log_warning("Stored score " + std::string(key) + " holds " + std::to_string(value) +
                     " (below 0, so damaged); read as 0");
    return 0;
}
}  // namespace

void GamePlay::Start_Act() {
    eng::PrefStore& prefs = engine().seams().prefs();
    Entity::IsRateUsAble = prefs.get_int(PrefKeys::rateus, 0);
    LatestScore = LoadScore(prefs, PrefKeys::latest);
    BestScore = LoadScore(prefs, PrefKeys::bestscore(GamePlayMode));
    SetLabel(UI_GameSave_Score, std::to_string(BestScore));
    SetLabel(txtBestScore, std::to_string(BestScore));
    SetLabel(txtBestScore_Main_Layer, std::to_string(BestScore));
    SetLabel(txtScore_Main_Layer, std::to_string(LatestScore));
    blockColor = {0, 0, 0, 0};
    // Until the home screen exists, setting it up starts a game straight away. The intro calls
    // this a second time; a game already under way is left alone.
    if (!Entity::IsPlaying && BlockTrayManager::instance) {
        Entity::IsPlaying = true;
        BlockTrayManager::instance->ResetGame();
    }
}

void GamePlay::ResetGameState() {
    // A move of the last game may still be clearing: none of it may reach the new one.
    stop_routines("PlaceObject");
    stop_routines("CheckForRowColumn");
    if (UI_Count_Effect) UI_Count_Effect->set_active(false);
    SetLabel(txtBestScore, std::to_string(BestScore));
    SetLabel(txtScore, "0");
    Score = 0;
    TotalMoves = 0;
    for (const auto& bomb : bombPlacingDetails) {
        if (!bomb.block) continue;
        BlockData* cell = FindCell(bomb.block->rowId, bomb.block->columnId);
        eng::Node* img = cell ? cell->block : nullptr;
        if (img && img->child_count() > 0) {
            if (img->image) {
                img->image->sprite = blockImage;
                img->image->color = blockColor;
            }
            img->first_child()->destroy();
        }
    }
    bombPlacingDetails.clear();
}

namespace {
// Every filled cell fades to `alpha`, each after its own short random delay.
void FadeFilledCells(eng::Engine& engine, float alpha) {
    if (!BlockManager::instance) return;
    for (const auto& cell : BlockManager::instance->BlockList)
        if (cell->isFilled && cell->block)
            engine.tweens()
                .color(*cell->block, {1, 1, 1, alpha}, 0.5f)
                .set_delay(engine.random().range(0.0f, 0.5f));
}
}  // namespace

void GamePlay::all_block_off() {
    FadeFilledCells(engine(), 0.5f);
}

void GamePlay::all_block_on() {
    FadeFilledCells(engine(), 1);
}

eng::Routine GamePlay::LoadGameOver() {
    ++GameOverCount;
    KeepBestScore();
    Entity::IsSelectingReward = true;
    all_block_off();
    PlaySound("game_over");
    co_await eng::wait(1.3);
    // No continue offer and no end screen yet: close the (absent) popup and count the final
    // score up, which stores it and reports it.
    CloseContinuePop();
    Entity::IsPlaying = false;
    Entity::IsGameEnd = true;
    if (UI_GameOver_Plate) {
        SetLabel(txtScore_Main_Layer, "0");
        SetLabel(txtBestScore_Main_Layer, std::to_string(beatenBest.value_or(BestScore)));
        UI_GameOver_Plate->local_scale = {0, 0, 1};
        UI_GameOver_Plate->set_active(true);
        engine().tweens().scale(*UI_GameOver_Plate, {1, 1, 1}, 0.5f).set_ease(eng::ease::out_back);
        PlaySound("popup_small");
    }
    if (Score > 0) co_await start_routine("UpdateScore2", UpdateScore2(Score));
    if (autoRestart) {
        co_await eng::wait(autoRestartDelay);
        if (!Entity::IsPlaying && BlockTrayManager::instance) {
            if (UI_GameOver_Plate) UI_GameOver_Plate->set_active(false);
            Entity::IsPlaying = true;
            BlockTrayManager::instance->ResetGame();
        }
    }
}

void GamePlay::CloseContinuePop() {
    Entity::IsSelectingReward = false;
}

void GamePlay::LoadDataActive(int getScore) {
    BestScore = getScore;
    const std::string best = std::to_string(BestScore);
    SetLabel(UI_GameSave_Score, best);
    SetLabel(txtBestScore, best);
    SetLabel(txtBestScore_Main_Layer, best);
    engine().seams().prefs().set_int(PrefKeys::bestscore(GamePlayMode), BestScore);
}

void GamePlay::PlaySound(std::string_view kind) {
    if (!Entity::IsSound) return;
    if (const SoundDef* sound = SoundOfKind(kind)) sound_obj.play_one_shot(this->*(sound->member));
}

void GamePlay::PlayWood1() {
    if (Entity::IsSound) sound_obj.play_one_shot(audio_clip_wood1);
}

void GamePlay::PlayWood2() {
    if (Entity::IsSound) sound_obj.play_one_shot(audio_clip_wood2);
}

void GamePlay::PlayLeather() {
    if (Entity::IsSound) sound_obj.play_one_shot(audio_clip_leather);
}

}  // namespace tess
