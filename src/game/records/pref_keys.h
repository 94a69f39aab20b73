#pragma once
// Every preference key the game uses. Integer keys read 0 when absent, text keys "".
#include <string>
#include <string_view>

namespace tess {

enum class GameMode { classic = 0, plus = 1, bomb = 2, hexa = 3, timer = 4 };

// The enumerator's name, as it forms the per-mode keys.
std::string_view GameModeName(GameMode mode);

namespace PrefKeys {
inline constexpr std::string_view latest = "latest";
inline constexpr std::string_view rateus = "rateus";
inline constexpr std::string_view CrossData = "CrossData";
inline constexpr std::string_view GameData = "GameData";
inline constexpr std::string_view lastMoveData = "lastMoveData";
inline constexpr std::string_view Achievement_first_move = "Achievement_first_move";
// The played time of this installation's last cloud save, as decimal text (it passes an int).
inline constexpr std::string_view CloudSavePlayed = "CloudSavePlayed";
std::string bestscore(GameMode mode);
std::string lastscore(GameMode mode);
}  // namespace PrefKeys

}  // namespace tess
