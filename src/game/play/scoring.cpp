// The score sheet: the count-ups, the best kept at the game's end, and the stored scores.
#include "game/play/scoring.h"

#include <chrono>
#include <cstdio>
#include <random>
#include <string>

#include "engine/engine.h"
#include "engine/log.h"
#include "game/play/game_play.h"
#include "game/records/pref_keys.h"
#include "game/services/global.h"

namespace tess {

eng::Routine Scoring::UpdateScore(int ScoreToUpdate) {
    int count = Score;
    Score += ScoreToUpdate;
    seams().prefs().set_int(PrefKeys::lastscore(GamePlay::GamePlayMode), Score);
    if (txtScore) txtScore->local_scale = {1.2f, 1.2f, 1.2f};
    while (count <= Score) {
        SetLabel(txtScore, std::to_string(count));
        co_await eng::wait(0.01);
        count += 2;
    }
    SetLabel(txtScore, std::to_string(Score));
    if (txtScore) txtScore->local_scale = {1, 1, 1};
    if (Score > BestScore) SetLabel(txtBestScore, std::to_string(Score));
}

void Scoring::KeepBestScore() {
    // The end-screen count-up shows and posts a new best seconds after the game is over; the
    // store and BestScore take it at once, so neither closing the game in between nor the next
    // game's score can lose it.
    beatenBest.reset();
    if (Score <= BestScore) return;
    beatenBest = BestScore;
    BestScore = Score;
    seams().prefs().set_int(PrefKeys::bestscore(GamePlay::GamePlayMode), Score);
}

eng::Routine Scoring::UpdateScore2(int ScoreToUpdate) {
    co_await eng::wait(1.8);
    for (int count = 0; count <= ScoreToUpdate; count += 10) {
        SetLabel(txtScore_Main_Layer, std::to_string(count));
        PlaySound("score");
        co_await eng::wait(0.015);
    }
    SetLabel(txtScore_Main_Layer, std::to_string(Score));
    LatestScore = Score;
    seams().prefs().set_int(PrefKeys::latest, LatestScore);
    if (Global* g = Global::Instance()) g->RecordAchievement(Score);
    // A best that KeepBestScore took still counts up from the one it beat.
    const int from = beatenBest && BestScore == Score ? *beatenBest : BestScore;
    beatenBest.reset();
    if (from >= Score) co_return;

    SetLabel(txtBestScore, std::to_string(Score));
    SetLabel(UI_GameSave_Score, std::to_string(Score));
    for (int count = from; count <= Score; count += 10) {
        SetLabel(txtBestScore_Main_Layer, std::to_string(count));
        PlaySound("score");
        co_await eng::wait(0.015);
    }
    SetLabel(txtBestScore_Main_Layer, std::to_string(Score));
    BestScore = Score;
    seams().prefs().set_int(PrefKeys::bestscore(GamePlay::GamePlayMode), BestScore);
    if (Global* g = Global::Instance()) g->RecordBoard(BestScore);
}

void Scoring::NameGame() {
    if (!GameId.empty()) return;
    // The clock to the microsecond and a draw of the system's own: no two games share a name,
    // and nothing of play (whose draws replays repeat) is touched.
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    char text[48];
    std::snprintf(text, sizeof text, "g%llx-%08x", static_cast<unsigned long long>(micros),
                  static_cast<unsigned>(std::random_device{}()));
    GameId = text;
}

void Scoring::RecordFinishedGame() {
    NameGame();
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    seams().profile().add_game({.mode = std::string(GameModeName(GamePlay::GamePlayMode)),
                                .id = GameId,
                                .score = Score,
                                .moves = TotalMoves,
                                .lines = LinesCleared,
                                .most_lines = MostLinesAtOnce,
                                .when = now});
}

void Scoring::LoadDataActive(int getScore) {
    BestScore = getScore;
    SetLabel(UI_GameSave_Score, std::to_string(BestScore));
    SetLabel(txtBestScore, std::to_string(BestScore));
    SetLabel(txtBestScore_Main_Layer, std::to_string(BestScore));
    seams().prefs().set_int(PrefKeys::bestscore(GamePlay::GamePlayMode), BestScore);
}

// No game scores below 0: such a stored score is damaged, and counting up from it would take
// weeks.
int Scoring::LoadScore(eng::PrefStore& prefs, std::string_view key) {
    const int value = prefs.get_int(key, 0);
    if (value >= 0) return value;
    eng::log_warning("Stored score " + std::string(key) + " holds " + std::to_string(value) +
                     " (below 0, so damaged); read as 0");
    return 0;
}

void Scoring::ShowStoredScores(eng::PrefStore& prefs) {
    LatestScore = LoadScore(prefs, PrefKeys::latest);
    BestScore = LoadScore(prefs, PrefKeys::bestscore(GamePlay::GamePlayMode));
    SetLabel(UI_GameSave_Score, std::to_string(BestScore));
    SetLabel(txtBestScore, std::to_string(BestScore));
    SetLabel(txtBestScore_Main_Layer, std::to_string(BestScore));
    SetLabel(txtScore_Main_Layer, std::to_string(LatestScore));
}

void Scoring::ShowStoredBest() {
    BestScore = LoadScore(seams().prefs(), PrefKeys::bestscore(GamePlay::GamePlayMode));
    SetLabel(UI_GameSave_Score, std::to_string(BestScore));
    SetLabel(txtBestScore_Main_Layer, std::to_string(BestScore));
}

void Scoring::Reset() {
    SetLabel(txtBestScore, std::to_string(BestScore));
    SetLabel(txtScore, "0");
    Score = 0;
    TotalMoves = 0;
    LinesCleared = 0;
    MostLinesAtOnce = 0;
    GameId.clear();
}

void Scoring::Resume(const GameRecord& game) {
    Score = game.score;
    TotalMoves = game.moves;
    LinesCleared = game.lines;
    MostLinesAtOnce = game.most_lines;
    GameId = game.id;
    SetLabel(txtScore, std::to_string(Score));
}

}  // namespace tess
