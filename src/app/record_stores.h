#pragma once
// The player's preferences and profile in the data folder: SQLite files on the desktop, small
// text files in the browser (whose page would otherwise carry all of SQLite).
#include <filesystem>
#include <memory>

#include "seams/player_profile.h"
#include "seams/prefs.h"

std::unique_ptr<eng::PrefStore> OpenPrefStore(const std::filesystem::path& data_dir);
std::unique_ptr<eng::PlayerProfile> OpenPlayerProfile(const std::filesystem::path& data_dir);
