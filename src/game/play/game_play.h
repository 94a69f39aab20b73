#pragma once
// The game controller: the one behaviour the rest of the game, the bot and the tests reach. Its
// parts each do one job and hold the scene references that job uses (bound by name through the
// scene designer's table); the controller keeps the work that leads several of them. The game
// rules (game/rules) sit below it and never include it.
//
// The controller's own work:
//   game_play.cpp        - lifecycle, a new game's reset, the buttons that hand over to services
//   game_flow.cpp        - the first home screen, the start of a game, the back key
//   game_play_rules.cpp  - the placement test, placing the piece let go of, the out-of-moves test
//   game_resume.cpp      - the game recorded after each move, and taking a stored one up again
//   themes.cpp           - the theme switch
// Its parts, each a member with a header of its own (game_part.h is their base):
//   sound_player.h       - the sounds
//   hand.h               - the piece held, by finger or key, its preview, the keyboard's marks
//   scoring.h            - the score sheet, the stored scores and the count-ups
//   board_cells.h        - clearing full lines and their effects, dimming, the bombs' records
//   screen_flow.h        - the screens' panels sliding: home, playing, pause, the end's way home
//   popups.h             - rate us, quit, the cloud save, statistics, the cross-promotion
//   game_over.h          - the game over: the continue offer, the new-best celebration
//   tray_play.h          - the tray's pieces, the check that dims them, the exchange
// The handlers that the button table, the services, the bot and the tests call keep their names
// on the controller; those that are one part's work are one-line calls into it.
#include <memory>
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
#include "game/records/game_context.h"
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
    static constexpr SceneInstance<GamePlay> instance{};
    static constexpr ContextValue<&GameContext::mode> GamePlayMode{};

    // Scene settings and references. These objects are built once by the designer and kept for
    // the run; anything that can go away (copies, popups, downloads) is held by eng::NodeRef.
    UpcomingBlockFillMode upcomingBlockFillMode = UpcomingBlockFillMode::AddNewOnAllEmpty;
    eng::Node* CanvasObj = nullptr;
    int layerMask = 1;

    // The parts, one job each.
    SoundPlayer sounds;
    Hand hand{*this};
    Scoring scoring{*this};
    BoardCells cells{*this};
    ScreenFlow screens{*this};
    Popups popups{*this};
    GameOver gameOver{*this};
    TrayPlay trayPlay{*this};

    // What is under way, asked of the handles of the routines that do it.
    int Placing() const {  // drops whose PlaceObject still runs
        int n = 0;
        for (const eng::RoutineHandle& p : placements)
            n += p.running();
        return n;
    }
    bool LoadingGameOver() const { return loadGameOver.running(); }
    bool GameOverRunning() const { return gameOverActive.running(); }  // GameOverActive
    bool CountingUpScore() const { return scoreCountUp.running(); }    // the end screen's
    bool ExchangingTray() const { return trayExchange.running(); }     // change_tray_active
    // The routines the queries above ask about, wherever a part starts them; an ended placement
    // goes when the next starts.
    std::vector<eng::RoutineHandle> placements;
    eng::RoutineHandle loadGameOver, gameOverActive, scoreCountUp, trayExchange;

    // Lifecycle. The pointer's events are the hand's, defined beside it (hand.cpp).
    void awake() override;
    void start() override;
    void on_destroy() override;
    void update(float dt) override;  // the keyboard, then the back key
    bool wants_pointer() const override { return true; }
    void on_pointer_down(const eng::PointerEvent& e) override;
    void on_begin_drag(const eng::PointerEvent& e) override;
    void on_drag(const eng::PointerEvent& e) override;
    void on_pointer_up(const eng::PointerEvent& e) override;
    void on_application_pause(bool paused) override;
    void FitCanvasToScreen();

    // The course of play
    void Start_Act();
    void OnStartButton();
    void StartNewGame();  // the start button's work once no waiting game stands in the way
    void StartButtonActive();
    void ResetGameState();  // the controller's part of the generator's ResetGame
    bool CheckForEmptyBlocks2(const eng::Node* BlockToCheck, const eng::Node* SelectedObj) const;
    static int LineBonus(int lines);
    eng::Routine PlaceObject(eng::NodeRef BlockToCheck);
    void CheckForRestObjectPlacing();
    // A game in progress taken up again (game_resume.cpp): the resume control's handler, the
    // rebuild from a stored game, and the state a completed move leaves.
    void OnResumeButton();
    void ResumeGame(const GameRecord& game);
    GameRecord CurrentGame() const;
    // The document brought up to date once play goes on after a move and no other is under way.
    void RecordMove(std::string_view lastMove);
    // The theme switch (themes.cpp): its two faces sit on the pause screen's bottom panel, like
    // the sound's. The wood pressed is kept in the player profile and put back at the next start.
    void OnThemeDark();
    void OnThemeLight();
    void ApplyStoredTheme();
    // Both themes' handlers on the board and every tray piece, and the wood's sprites to match.
    void SetTheme(bool isDarkTheme);
    // The buttons that hand over to the game services and the device (game_play.cpp)
    void OnShowBorad();
    void OnShowAchievement();
    void OnFavor();
    void OnShare();
    void OnProvision();
    static void SetLabel(eng::Node* label, const std::string& text);
    static void SetChildActive(eng::Node* parent, std::string_view child, bool active);

    // The parts' work, by the names the game calls it
    void PlaySound(std::string_view kind) { sounds.PlaySound(kind); }
    void PlayWood1() { sounds.PlayWood1(); }
    void PlayWood2() { sounds.PlayWood2(); }
    void PlayLeather() { sounds.PlayLeather(); }

    bool CheckForEmptyBlocks(const eng::Node* b) const { return hand.CheckForEmptyBlocks(b); }
    void CheckForHintBlocks(const eng::Node* b) { hand.CheckForHintBlocks(b); }
    void ResetBlockColor() { hand.ResetBlockColor(); }
    bool KeyHolding() const { return hand.KeyHolding(); }

    eng::Routine UpdateScore(int s) { return scoring.UpdateScore(s); }
    eng::Routine UpdateScore2(int s) { return scoring.UpdateScore2(s); }
    void LoadDataActive(int getScore) { scoring.LoadDataActive(getScore); }

    eng::Routine CheckForRowColumn(eng::NodeRef o) { return cells.CheckForRowColumn(std::move(o)); }

    void OnHomeActive() { screens.OnHomeActive(); }
    void OnOpenPause() { screens.OnOpenPause(); }
    void OnClosePause() { screens.OnClosePause(); }
    void OnSoundOn() { screens.OnSoundOn(); }
    void OnSoundOff() { screens.OnSoundOff(); }

    void OpenRateUsPop() { popups.OpenRateUsPop(); }
    void OnRateUs() { popups.OnRateUs(); }
    void CloseRateUsPop() { popups.CloseRateUsPop(); }
    void OpenQuitPop() { popups.OpenQuitPop(); }
    void CloseQuitPop() { popups.CloseQuitPop(); }
    void OnQuitGameYes() { popups.OnQuitGameYes(); }
    void OnQuitGameNo() { popups.OnQuitGameNo(); }
    void OpenNewGamePop() { popups.OpenNewGamePop(); }
    void CloseNewGamePop() { popups.CloseNewGamePop(); }
    void OnNewGameYes() { popups.OnNewGameYes(); }
    void OnNewGameNo() { popups.OnNewGameNo(); }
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

    eng::Routine LoadGameOver() { return gameOver.LoadGameOver(); }
    void OnMoreChance() { gameOver.OnMoreChance(); }
    void OnGameOver() { gameOver.OnGameOver(); }
    eng::Routine GameOverActive() { return gameOver.GameOverActive(); }
    void CloseContinuePop() { gameOver.CloseContinuePop(); }

    TrayPieceList TrayPieces() const { return trayPlay.TrayPieces(); }
    eng::Node* TrayContainer() const { return trayPlay.TrayContainer(); }
    void CheckTray() { trayPlay.CheckTray(); }
    std::vector<eng::Node*> Select_able_block() const { return trayPlay.Select_able_block(); }
    void On_change_tray_blocks() { trayPlay.On_change_tray_blocks(); }
    eng::Routine change_tray_active() { return trayPlay.change_tray_active(); }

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
