#pragma once
// The score sheet: this game's score, moves and lines, the best and latest scores kept in the
// preferences, the labels that show them, and the count-ups that bring those labels up to date.
#include <optional>
#include <string>
#include <string_view>

#include "engine/node.h"
#include "engine/routine.h"
#include "game/play/game_part.h"
#include "game/records/game_data_manager.h"
#include "seams/prefs.h"

namespace tess {

class Scoring : public GamePart {
  public:
    using GamePart::GamePart;

    eng::Node* txtScore = nullptr;
    eng::Node* txtBestScore = nullptr;
    eng::Node* txtScore_Main_Layer = nullptr;
    eng::Node* txtBestScore_Main_Layer = nullptr;
    eng::Node* UI_GameSave_Score = nullptr;

    int Score = 0;
    int BestScore = 0;
    // The best a finished game beat, kept until the end screen has counted up from it.
    std::optional<int> beatenBest;
    int LatestScore = 0;
    int TotalMoves = 0;
    int LinesCleared = 0;     // in this game, for the statistics
    int MostLinesAtOnce = 0;  // by one move of this game
    bool IsBest = false;      // the game just finished set a new best: the home screen marks it
    // Names this game in the stored document and the statistics; given when it is first stored
    // or finished, kept when it is taken up again.
    std::string GameId;

    eng::Routine UpdateScore(int ScoreToUpdate);
    eng::Routine UpdateScore2(int ScoreToUpdate);
    void KeepBestScore();  // takes and stores a beaten best the moment the game is over
    void LoadDataActive(int getScore);
    void NameGame();            // gives GameId, unless the game has one
    void RecordFinishedGame();  // into the player's statistics, under GameId
    static int LoadScore(eng::PrefStore& prefs, std::string_view key);  // below 0 reads as 0

    void ShowStoredScores(eng::PrefStore& prefs);  // the latest and best, read at start-up
    void ShowStoredBest();                         // the best of the mode being played
    void Reset();                                  // a new game's sheet
    void Resume(const GameRecord& game);           // a stored game's
};

}  // namespace tess
