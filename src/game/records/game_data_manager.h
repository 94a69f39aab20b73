#pragma once
// The game document: an XML description of a game in progress (score, mode, the filled cells
// with their colours, bombs, the pieces in the tray), the operations that edit it, the look for a
// stored copy shortly after start-up, and reading a document back into a game that can be put
// on the board again.
//
// After every completed move the game controller hands its state to RecordMove, which writes it
// through the editing operations and stores the text under "GameData"; it is stored again when
// the application is paused or quits, and removed when a game is final or a new one begins.
#include <pugixml.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/behaviour.h"
#include "engine/math.h"
#include "game/records/game_context.h"
#include "game/records/pref_keys.h"

namespace tess {

// A game as the document holds it, and as it is put back.
struct GameRecord {
    struct Cell {
        int row = 0;
        int column = 0;
        eng::Color color{1, 1, 1, 1};  // alpha is not stored: a filled cell is opaque
        bool operator==(const Cell&) const = default;
    };
    struct Bomb {
        int row = 0;
        int column = 0;
        int number = 0;
        bool operator==(const Bomb&) const = default;
    };
    int score = 0;
    GameMode mode = GameMode::classic;
    std::vector<Cell> cells;
    std::vector<Bomb> bombs;
    std::array<std::string, 3> tray;  // the pieces' template names by slot; "" for an empty slot
    int turn = 0;                     // the generator's deals, which set its level bands
    int moves = 0;
    int lines = 0;       // lines cleared so far, for the statistics
    int most_lines = 0;  // the most cleared by one move
    // Names the game in the statistics, so it is counted once; empty in a document from before
    // games were named.
    std::string id;
    bool operator==(const GameRecord&) const = default;
};

// Bounds a stored document must keep to be taken as a game. Scores past the limit are no score
// a game reaches; the text limit is many times the longest honest document.
inline constexpr int kMaxStoredScore = 99'999'999;
inline constexpr int kMaxStoredTurn = 1'000'000;
inline constexpr std::size_t kMaxStoredText = 64 * 1024;

class GameDataManager : public eng::Behaviour {
  public:
    static constexpr SceneInstance<GameDataManager> instance{};
    pugi::xml_document GameDoc;
    bool PlayFromLastStatus = false;
    std::string lastMoveData;  // the last completed move, as RecordMove was told it
    std::string currentMoveData;
    bool ActivingLastSession = false;

    // Scene settings: the template names a stored tray may name, and what the document's owner
    // does to the rest of the game, handed in by the designer (the controller sits above).
    std::vector<std::string> pieceKinds;
    struct GameHooks {
        std::function<void(GameMode)> setGameMode;  // GamePlay.GamePlayMode
        std::function<void()> gameInProgressFound;  // the start-up check found one to resume
    } game;

    void awake() override;
    void on_enable() override;
    void start() override;
    void on_destroy() override;
    void on_application_pause(bool paused) override;  // stores the game again on the way out

    // Editing operations
    pugi::xml_node createBlockElement(int rowId, int columnId, eng::Color blockColor);
    pugi::xml_node createBombElement(int rowId, int columnId, int bomb);
    void removeBombNode(int rowId, int columnId);
    void ResetGameData();
    void UpdateSuggestedBlocksInGameDoc();
    void CheckForLastStatus();

    // The document made afresh from a completed move's state, and stored with `lastMove`.
    void RecordMove(const GameRecord& state, std::string_view lastMove);
    // Writes the document again when it holds this run's game in progress (pause, quit).
    void StoreGameData();
    void OnApplicationQuit() { StoreGameData(); }
    // A game in progress to offer: found at start-up, or recorded by a move since, and not yet
    // removed by a game's end or a new game.
    bool CanResume() const { return resumable_; }
    // The document in memory read back whole; none (logged) if any of it is unfit.
    std::optional<GameRecord> ReadGame() const;

    // A document read back against the template names it may use. On failure, `why` says what
    // was wrong and nothing is returned: a document is taken whole or not at all.
    static std::optional<GameRecord> ReadGameDocument(const pugi::xml_document& doc,
                                                      std::span<const std::string> kinds,
                                                      std::string& why);
    // The declaration, "resources" and its seven children, as a game begins.
    static void MakeFreshDocument(pugi::xml_document& doc);
    static std::string DocumentText(const pugi::xml_document& doc);

  private:
    // What MakeFreshDocument made: "resources" and its seven children's attributes, in order.
    struct FreshDocument {
        pugi::xml_node root;
        std::array<pugi::xml_attribute, 7> seven;
    };
    static FreshDocument MakeFresh(pugi::xml_document& doc);
    pugi::xml_node Root() const { return GameDoc.child("resources"); }
    bool resumable_ = false;
    std::string storeText_;  // the printed document, kept for its storage

    // A cell's colour components, each as the shortest text that reads back the same. A board
    // holds a handful of colours, and printing a float that way costs more than the rest of a
    // cell's entry, so the last few printed are kept.
    // A new cell entry at the end of `root`, as createBlockElement adds one it did not find.
    pugi::xml_node AppendBlockElement(pugi::xml_node root, int rowId, int columnId,
                                      eng::Color blockColor);
    // `fresh`: the colour element was just made and has no components yet.
    void SetColor(pugi::xml_node color, eng::Color c, bool fresh);
    std::string_view ComponentText(float v);
    struct Printed {
        std::uint32_t bits = 0;
        std::uint8_t size = 0;
        char text[31] = {};
    };
    std::array<Printed, 16> componentTexts_;
    std::size_t componentCount_ = 0, componentNext_ = 0;
};

}  // namespace tess
