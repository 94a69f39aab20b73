/*
 * Gives each game mode the text its preference keys are built from, so that best and last scores
 * are kept per mode, as in "bestscore_timer".
 */
#include <string>

#include "game/records/pref_keys.h"

namespace tess {

std::string_view GameModeName(GameMode mode) {
    switch (mode) {
        case GameMode::classic:
            return "classic";
        case GameMode::plus:
            return "plus";
        case GameMode::bomb:
            return "bomb";
        case GameMode::hexa:
            return "hexa";
        case GameMode::timer:
            return "timer";
    }
    // Reached only by a value outside the enumerators, which then shares classic's keys.
    return "classic";
}

std::string PrefKeys::bestscore(GameMode mode) {
    return "bestscore_" + std::string(GameModeName(mode));
}
std::string PrefKeys::lastscore(GameMode mode) {
    return "lastscore_" + std::string(GameModeName(mode));
}

}  // namespace tess
