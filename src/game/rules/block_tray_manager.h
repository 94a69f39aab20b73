#pragma once
// The piece generator: a weighted pool of piece kinds, the deal into the three tray slots, the
// level bands that widen the pool as a game goes on, and the new-game reset.
#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets.h"
#include "engine/behaviour.h"
#include "engine/node.h"
#include "game/records/game_context.h"

namespace tess {

enum class UpcomingBlockFillMode { AddNewOnAllEmpty = 0, AddNewOnAnyUse = 1 };

// The game controller's part in the generator's work. The controller sits above the tray and
// hands these in as it starts; without them the generator deals all-empty and resets only itself.
struct TrayGameHooks {
    std::function<UpcomingBlockFillMode()> fillMode;  // read at every deal
    std::function<void()> resetGame;  // the last game's moves end; score, moves and bombs go
};

class BlockTrayManager : public eng::Behaviour {
  public:
    static constexpr SceneInstance<BlockTrayManager> instance{};

    eng::Node* blockContainer = nullptr;  // the tray; its children are the slots 0, 1, 2
    std::vector<eng::Node*> blockList;    // piece templates; the index is the kind
    std::vector<int> ProbabilityPool;
    float blockTransitionTime = 5.5f;
    bool level2 = true, level3 = true, level4 = true, level5 = true, level6 = true;
    bool level7 = true, level8 = true, level9 = true, level10 = true, level11 = true;
    int block0_Amount = 4;
    int block14_Amount = 4;
    int Current_Turn = 0;
    eng::AudioSource sound_obj;
    eng::ClipId audio_clip_block_appear = 0;
    TrayGameHooks game;

    void awake() override;
    void start() override;
    void on_destroy() override;

    void OnPlacingBlock();
    void startGame() { OnPlacingBlock(); }
    void ResetGame();
    // A stored game taken up again: the generator as that many deals left it (its level bands),
    // the board emptied for its cells, and the named pieces ("" none) back in their slots.
    void ResumeGame(int turn, const std::array<std::string, 3>& tray);
    void FillProbabilityPool(int limit);
    void Leveling(int turn);
    void swapObject(eng::Node& parentBlock, eng::Node& blockToTansit);
    template <class T>
    void ShuffleGenericList(std::vector<T>& list);

    // The piece in a slot (its first child), or null.
    static eng::Node* PieceIn(eng::Node* slot);

  private:
    void ClearForNewGame();
    void Deal(eng::Node& slot, const eng::Node& tmpl);
    void DrawInto(eng::Node& slot);
    eng::Node* Slot(int i) const;
};

}  // namespace tess
