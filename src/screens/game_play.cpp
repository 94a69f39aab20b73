// The game controller's lifecycle, its flow between games, its sounds and the board dimming.
#include "screens/game_play.h"

#include <string>

#include "platform/engine.h"
#include "platform/log.h"
#include "records/entity.h"
#include "records/pref_keys.h"

namespace tess {

void GamePlay::awake() {
    if (!instance) instance = this;
    FitCanvasToScreen();
    sound_obj = eng::AudioSource(engine().audio());
    LoadAchievementMarkers(engine().seams().prefs());
}

void GamePlay::on_destroy() {
    if (instance == this) instance = nullptr;
}

void GamePlay::start() {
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

void GamePlay::Start_Act() {
    eng::PrefStore& prefs = engine().seams().prefs();
    Entity::IsRateUsAble = prefs.get_int(PrefKeys::rateus, 0);
    LatestScore = prefs.get_int(PrefKeys::latest, 0);
    BestScore = prefs.get_int(PrefKeys::bestscore(GamePlayMode), 0);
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

void GamePlay::all_block_off() {
    if (!BlockManager::instance) return;
    for (const auto& cell : BlockManager::instance->BlockList)
        if (cell->isFilled && cell->block)
            engine()
                .tweens()
                .color(*cell->block, {1, 1, 1, 0.5f}, 0.5f)
                .set_delay(engine().random().range(0.0f, 0.5f));
}

void GamePlay::all_block_on() {
    if (!BlockManager::instance) return;
    for (const auto& cell : BlockManager::instance->BlockList)
        if (cell->isFilled && cell->block)
            engine()
                .tweens()
                .color(*cell->block, {1, 1, 1, 1}, 0.5f)
                .set_delay(engine().random().range(0.0f, 0.5f));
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
        SetLabel(txtBestScore_Main_Layer, std::to_string(BestScore));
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
    struct Kind {
        std::string_view name;
        eng::ClipId GamePlay::*clip;
    };
    static const Kind kinds[] = {
        {"button", &GamePlay::audio_clip_button},
        {"block_appear", &GamePlay::audio_clip_block_appear},
        {"block_lay", &GamePlay::audio_clip_block_lay},
        {"block_remove1", &GamePlay::audio_clip_block_remove1},
        {"block_remove_effect1", &GamePlay::audio_clip_block_remove_effect1},
        {"block_remove_effect2", &GamePlay::audio_clip_block_remove_effect2},
        {"block_remove_effect3", &GamePlay::audio_clip_block_remove_effect3},
        {"block_remove_effect4", &GamePlay::audio_clip_block_remove_effect4},
        {"block_remove_effect5", &GamePlay::audio_clip_block_remove_effect5},
        {"score", &GamePlay::audio_clip_score},
        {"game_over", &GamePlay::audio_clip_game_over},
        {"new_record", &GamePlay::audio_clip_new_record},
        {"new_mark1", &GamePlay::audio_clip_new_mark1},
        {"new_mark2", &GamePlay::audio_clip_new_mark2},
        {"popup_small", &GamePlay::audio_clip_popup_small},
    };
    for (const Kind& k : kinds)
        if (k.name == kind) {
            sound_obj.play_one_shot(this->*(k.clip));
            return;
        }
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
