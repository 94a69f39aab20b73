#pragma once
// What the game services' console knows of this game, handed down to the desktop's stand-in for
// the service: the leaderboard, the achievements with their names, and the fonts for its texts.
#include "game/text/texts.h"
#include "host/desktop/desktop_services.h"
#include "host/desktop/saved_games_panel.h"

namespace tess {

// In the game's language: the titles, the achievements' names, what the screens say.
eng::ServiceCatalog GameServiceCatalog(Language language);
eng::OverlayFonts GameOverlayFonts();
// The cloud save's list of slots, drawn like the service screens, in the game's language.
eng::SavedGamesPanelLook GameSavedGamesLook(Language language);

}  // namespace tess
