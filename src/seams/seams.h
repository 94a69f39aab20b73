#pragma once
// The seams to the world outside the game: one member per outside client (preferences,
// the player's profile, game services, saved games, advertising, the device, the web, the picture
// codec, the data files). The program makes them and hands them to the game (game_context.h).
// Every seam always holds an implementation, a local one until the program installs its own, so
// game code never checks for null:
//
//   seams().game_services().authenticate(guard([this](bool ok) { ... }));  // the game
//   seams.prefs.install(SqlitePrefStore::open(file));                       // the program
//
// Adding a seam: its interface in a header of its own (services.h shows the shape), then one
// member below, initialised with what a bare run has. A client that finishes later or
// on another thread is handed `main_thread` and posts its completions there.
#include <cassert>
#include <memory>

#include "engine/main_thread.h"
#include "seams/ads.h"
#include "seams/data_files.h"
#include "seams/device_actions.h"
#include "seams/pictures.h"
#include "seams/player_profile.h"
#include "seams/prefs.h"
#include "seams/saved_games.h"
#include "seams/services.h"
#include "seams/web_client.h"

namespace eng {

template <class Interface>
class Seam {
  public:
    explicit Seam(std::unique_ptr<Interface> initial) : impl_(std::move(initial)) {
        assert(impl_ && "a seam starts with an implementation");
    }
    Interface& operator()() const { return *impl_; }
    // Null keeps the one in place.
    void install(std::unique_ptr<Interface> impl) {
        if (impl) impl_ = std::move(impl);
    }

  private:
    std::unique_ptr<Interface> impl_;
};

struct Seams {
    explicit Seams(MainThreadQueue& queue) : main_thread(queue) {}
    Seams(const Seams&) = delete;
    Seams& operator=(const Seams&) = delete;

    MainThreadQueue& main_thread;
    Seam<PrefStore> prefs{std::make_unique<MemoryPrefStore>()};
    // Before the game services, which may keep a reference to it: it goes after them.
    Seam<PlayerProfile> profile{std::make_unique<MemoryPlayerProfile>()};
    Seam<GameServices> game_services{std::make_unique<RecordingGameServices>(main_thread)};
    Seam<SavedGamesClient> saved_games{std::make_unique<RecordingSavedGames>(main_thread)};
    Seam<AdClient> ads{std::make_unique<RecordingAdClient>(main_thread)};
    Seam<DeviceActions> device{std::make_unique<RecordingDeviceActions>(main_thread)};
    Seam<WebClient> web{std::make_unique<RecordingWebClient>(main_thread)};
    Seam<PictureCodec> pictures{std::make_unique<NoPictureCodec>()};
    Seam<DataFiles> files{std::make_unique<NoDataFiles>()};
};

}  // namespace eng
