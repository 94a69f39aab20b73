#pragma once
// The service's own saved-game list, drawn over the game on the desktop: a panel with the title,
// one row per slot (its description, and a delete control where deleting is allowed), and a
// close control. Picking a row answers saved_game_selected with that slot; closing answers
// user_closed_ui. The program hands in the art it has; the panel knows nothing of the game.
#include <functional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "seams/saved_games.h"

namespace eng {

struct SavedGamesPanelLook {
    std::string panel_sprite;
    std::string row_sprite;
    std::string close_sprite;
    Color title{0, 0, 0, 1};         // on the panel, or on its groove
    Color title_groove{0, 0, 0, 0};  // a dark groove the title sits in (alpha 0: none)
    Color text{1, 1, 1, 1};          // on the rows
    FontId font = 0;
    FontId hangul_font = 0;                     // for a text with Hangul
    std::string empty_text = "No saved games";  // in the player's language
};

class SavedGamesPanel {
  public:
    using Delete = std::function<void(const SavedGameMetadata&)>;
    // Builds the panel under `parent`; it removes itself when it answers.
    static void show(Engine& engine, Node& parent, const SavedGamesPanelLook& look,
                     const SelectUiOptions& options, std::vector<SavedGameMetadata> slots,
                     SavedGamesClient::Selected done, Delete remove);
};

// The panel's root while one is up (for tests and screenshots), else null.
Node* saved_games_panel(Scene& scene);

}  // namespace eng
