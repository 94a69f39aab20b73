#pragma once
// What the game services' console knows of this game, handed down to the desktop's stand-in for
// the service: the leaderboard, the achievements with their names, and the fonts for its texts.
#include "host/desktop/desktop_services.h"
#include "host/desktop/saved_games_panel.h"

namespace tess {

eng::ServiceCatalog GameServiceCatalog();
eng::OverlayFonts GameOverlayFonts();
// The cloud save's list of slots, drawn like the service screens.
eng::SavedGamesPanelLook GameSavedGamesLook();

}  // namespace tess
