#pragma once
// The cloud save: the best score in a saved-game slot of the game services, saved and loaded
// from the cloud-save popup.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/node.h"
#include "game/services/one_instance.h"
#include "game/text/texts.h"
#include "seams/saved_games.h"

namespace tess {

class CGoogleplayGameServiceManager : public OneInstance<CGoogleplayGameServiceManager> {
  public:
    static constexpr T kOpenFailToast = T::save_open_fail;
    static constexpr T kSaveSuccessToast = T::save_success;
    static constexpr T kSaveFailureToast = T::save_failure;
    static constexpr T kLoadSuccessToast = T::load_success;
    static constexpr T kLoadFailureToast = T::load_failure;

    eng::Node* POP_saving = nullptr;   // shown while a save runs
    eng::Node* POP_loading = nullptr;  // shown while a load runs
    const std::string SaveName = "TessarooBestScore";
    // Read the slot once at start-up to show its score on the cloud-save popup, applying nothing.
    bool StartLoad = false;

    // The game controller's side, handed over by the scene designer.
    struct GamePlaySide {
        std::function<std::optional<int>()> BestScore;  // none without a game controller
        std::function<void(int)> LoadDataActive;
        std::function<void()> CloseGameSavePop;
        eng::Node* UI_GameSave_Score = nullptr;  // the cloud-save popup's score label
        eng::Node* UI_WC_best = nullptr;         // the home screen's best-score plate
        float bestPlateHomeY = 110;              // its place and size on the home screen
        float bestPlateHomeScale = 0.97f;
    };
    GamePlaySide gamePlay;

    void awake() override;
    void start() override;

    void OpenSavedGame();
    void OpenLoadGame();
    void ShowSelectUI();
    void CheckLogin();

    // A slot's text as a best score: decimal digits only, within an int. Nothing else is one.
    static std::optional<int> ParseBestScore(std::string_view text);

  private:
    bool BeginSlotOperation(eng::Node* overlay);
    void OpenSlot(void (CGoogleplayGameServiceManager::*opened)(eng::SavedGameStatus,
                                                                const eng::SavedGameMetadata&));
    void OnSavedGameOpened(eng::SavedGameStatus status, const eng::SavedGameMetadata& game);
    void NewSaveGame(const eng::SavedGameMetadata& game, eng::Bytes savedData,
                     std::chrono::milliseconds totalPlaytime);
    void OnSavedGameWritten(eng::SavedGameStatus status, const eng::SavedGameMetadata& game);
    void OnLoadGameOpened(eng::SavedGameStatus status, const eng::SavedGameMetadata& game);
    void LoadGameData(const eng::SavedGameMetadata& game);
    void OnSavedGameDataRead(eng::SavedGameStatus status, const eng::Bytes& data);
    void ShowBestPlate();

    bool loadedFromConflict = false;  // the load under way chose among several versions
};

}  // namespace tess
