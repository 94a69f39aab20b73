#pragma once
// The game controller: board input, rules, scoring, sounds and the course of play.
//
// Its operations live in three files by subsystem, beside this header (board/ and tray/ sit
// below the controller and never include it):
//   game_play_rules.cpp  - placement test, out-of-moves test
//   game_play_tray.cpp   - tray check, selectable pieces, the exchange, placing
//   game_play.cpp        - lifecycle, flow
// Its parts, each a member with a header of its own:
//   sound_player.h       - the sounds
//   hand.h               - the piece held, by finger or key, its preview, the keyboard's marks
//   scoring.h            - the score sheet, the stored scores and the count-ups
//   board_cells.h        - clearing full lines and their effects, dimming, the bombs' records
//   screen_flow.h        - the screens' panels sliding: home, playing, pause, the end's way home
//   popups.h             - rate us, quit, the cloud save, statistics, the cross-promotion
//   game_over.h          - the game over: the continue offer, the new-best celebration
//   tray_play.h          - the tray's pieces, the check that dims them, the exchange
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/assets.h"
#include "engine/behaviour.h"
#include "engine/input.h"
#include "engine/node.h"
#include "engine/tween.h"
#include "game/play/board_cells.h"
#include "game/play/game_over.h"
#include "game/play/game_part.h"
#include "game/play/hand.h"
#include "game/play/popups.h"
#include "game/play/scoring.h"
#include "game/play/screen_flow.h"
#include "game/play/sound_player.h"
#include "game/play/tray_play.h"
#include "game/records/game_data_manager.h"
#include "game/records/pref_keys.h"
#include "game/rules/block.h"
#include "game/rules/block_tray_manager.h"
#include "seams/prefs.h"

namespace tess {

struct RowColumnData {
    int RowStartIndex = 0, AddtoRow = 0, columnStartIndex = 0, AddtoColumn = 0;
    int rowLastElement = 0, columnLastElement = 0;
};

class GamePlay : public eng::Behaviour {
  public:
    static inline GamePlay* instance = nullptr;
    static inline GameMode GamePlayMode = GameMode::classic;

    // Scene settings and references. These objects are built once by the designer and kept for
    // the run; anything that can go away (copies, popups, downloads) is held by eng::NodeRef.
    UpcomingBlockFillMode upcomingBlockFillMode = UpcomingBlockFillMode::AddNewOnAllEmpty;
    eng::Node* CanvasObj = nullptr;
    int layerMask = 1;

    // The parts, one job each, each holding the scene references it uses.
    SoundPlayer sounds;
    Hand hand{*this};
    Scoring scoring{*this};
    BoardCells cells{*this};
    ScreenFlow screens{*this};
    Popups popups{*this};
    GameOver gameOver{*this};
    TrayPlay trayPlay{*this};

    // Lifecycle
    void awake() override;
    void start() override;
    void on_destroy() override;
    bool wants_pointer() const override { return true; }

    // Placement test
    bool CheckForEmptyBlocks(const eng::Node* b) const { return hand.CheckForEmptyBlocks(b); }
    bool CheckForEmptyBlocks2(const eng::Node* BlockToCheck, const eng::Node* SelectedObj) const;

    // Clearing and scoring
    eng::Routine CheckForRowColumn(eng::NodeRef o) { return cells.CheckForRowColumn(std::move(o)); }
    eng::Routine UpdateScore(int s) { return scoring.UpdateScore(s); }
    eng::Routine UpdateScore2(int s) { return scoring.UpdateScore2(s); }
    static int LineBonus(int lines);

    // Out of moves; the tray's check, selectable pieces and exchange
    void CheckForRestObjectPlacing();
    void CheckTray() { trayPlay.CheckTray(); }
    std::vector<eng::Node*> Select_able_block() const { return trayPlay.Select_able_block(); }
    void On_change_tray_blocks() { trayPlay.On_change_tray_blocks(); }
    eng::Routine change_tray_active() { return trayPlay.change_tray_active(); }
    std::vector<eng::Node*> TrayPieces() const { return trayPlay.TrayPieces(); }
    eng::Node* TrayContainer() const { return trayPlay.TrayContainer(); }

    // Preview
    void CheckForHintBlocks(const eng::Node* b) { hand.CheckForHintBlocks(b); }
    void ResetBlockColor() { hand.ResetBlockColor(); }

    // Drag and drop: the hand's (hand.cpp)
    void on_pointer_down(const eng::PointerEvent& e) override;
    void on_begin_drag(const eng::PointerEvent& e) override;
    void on_drag(const eng::PointerEvent& e) override;
    void on_pointer_up(const eng::PointerEvent& e) override;
    void on_application_pause(bool paused) override;
    eng::Routine PlaceObject(eng::NodeRef BlockToCheck);
    bool KeyHolding() const { return hand.KeyHolding(); }

    // Flow: the start of play and the back key (game_flow.cpp); the screens' own handlers
    void update(float dt) override;  // the keyboard, then the back key
    void Start_Act();
    void OnStartButton();
    void StartButtonActive();
    void OnHomeActive() { screens.OnHomeActive(); }
    void OnOpenPause() { screens.OnOpenPause(); }
    void OnClosePause() { screens.OnClosePause(); }
    void OnSoundOn() { screens.OnSoundOn(); }
    void OnSoundOff() { screens.OnSoundOff(); }
    void ResetGameState();  // the controller's part of the generator's ResetGame
    // A game in progress taken up again (game_resume.cpp): the resume control's handler, the
    // rebuild from a stored game, and the state a completed move leaves.
    void OnResumeButton();
    void ResumeGame(const GameRecord& game);
    GameRecord CurrentGame() const;
    // The document brought up to date once play goes on after a move and no other is under way.
    void RecordMove(std::string_view lastMove);

    // Game over and the continue offer: the game over's
    eng::Routine LoadGameOver() { return gameOver.LoadGameOver(); }
    void OnMoreChance() { gameOver.OnMoreChance(); }
    void OnGameOver() { gameOver.OnGameOver(); }
    eng::Routine GameOverActive() { return gameOver.GameOverActive(); }
    void CloseContinuePop() { gameOver.CloseContinuePop(); }
    void LoadDataActive(int getScore) { scoring.LoadDataActive(getScore); }

    // The popups' (popups.cpp, statistics_panel.cpp)
    void OpenRateUsPop() { popups.OpenRateUsPop(); }
    void OnRateUs() { popups.OnRateUs(); }
    void CloseRateUsPop() { popups.CloseRateUsPop(); }
    void OpenQuitPop() { popups.OpenQuitPop(); }
    void CloseQuitPop() { popups.CloseQuitPop(); }
    void OnQuitGameYes() { popups.OnQuitGameYes(); }
    void OnQuitGameNo() { popups.OnQuitGameNo(); }
    void OpenGameSavePop() { popups.OpenGameSavePop(); }
    void CloseGameSavePop() { popups.CloseGameSavePop(); }
    void OnGameSaveUI() { popups.OnGameSaveUI(); }
    void OnGameSave() { popups.OnGameSave(); }
    void OnGameLoad() { popups.OnGameLoad(); }
    void OpenStatsPop() { popups.OpenStatsPop(); }
    void CloseStatsPop() { popups.CloseStatsPop(); }
    void OnCrossGoDriftstone() { popups.OnCrossGoDriftstone(); }
    void OnCrossGoQuillmere() { popups.OnCrossGoQuillmere(); }
    void OnCrossClose() { popups.OnCrossClose(); }

    // The theme switch (themes.cpp): its two faces sit on the pause screen's bottom panel, like
    // the sound's.
    void OnThemeDark();
    void OnThemeLight();
    // Both themes' handlers on the board and every tray piece, and the wood's sprites to match.
    void SetTheme(bool isDarkTheme);
    // The buttons that hand over to the game services and the device (game_play.cpp)
    void OnShowBorad();
    void OnShowAchievement();
    void OnFavor();
    void OnShare();
    void OnProvision();

    // Sounds
    void PlaySound(std::string_view kind) { sounds.PlaySound(kind); }
    void PlayWood1() { sounds.PlayWood1(); }
    void PlayWood2() { sounds.PlayWood2(); }
    void PlayLeather() { sounds.PlayLeather(); }

    // Helpers
    static void SetLabel(eng::Node* label, const std::string& text);
    static void SetChildActive(eng::Node* parent, std::string_view child, bool active);
    void FitCanvasToScreen();

  private:
    eng::TweenEngine& Tw();  // this controller's engine's tweens
    int backClaim = 0;
};

inline eng::Engine& GamePart::engine() const {
    return game_.engine();
}
inline eng::Node& GamePart::node() const {
    return game_.node();
}
inline auto GamePart::start_routine(std::string_view name, eng::Routine routine) const {
    return game_.start_routine(name, std::move(routine));
}
inline int GamePart::stop_routines(std::string_view name) const {
    return game_.stop_routines(name);
}
inline void GamePart::PlaySound(std::string_view kind) const {
    game_.sounds.PlaySound(kind);
}
inline void GamePart::SetLabel(eng::Node* label, const std::string& text) {
    GamePlay::SetLabel(label, text);
}
inline void GamePart::SetChildActive(eng::Node* parent, std::string_view child, bool active) {
    GamePlay::SetChildActive(parent, child, active);
}

}  // namespace tess
