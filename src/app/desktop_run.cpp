#include "app/desktop_run.h"

#include "app/cross_setup.h"
#include "app/game_settings.h"
#include "app/screenshot_scenes.h"
#include "app/service_catalog.h"
#include "app/start_up.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <optional>
#include <random>
#include <vector>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/portable.h"
#include "game/audio/sound_synth.h"
#include "game/build/scene_designer.h"
#include "game/play/game_play.h"
#include "game/play/sounds.h"
#include "game/records/game_context.h"
#include "game/records/game_data_manager.h"
#include "game/services/store_settings.h"
#include "host/desktop/desktop_device.h"
#include "host/desktop/desktop_services.h"
#include "host/desktop/folder_saved_games.h"
#include "host/desktop/house_ads.h"
#include "host/desktop/saved_games_panel.h"
#include "host/desktop/toast_shelf.h"
#include "host/files/folder_files.h"
#include "host/files/replace_file.h"
#include "host/picture/lib_picture_codec.h"
#include "host/sdl/desktop.h"
#include "host/sdl/font_config.h"
#include "seams/player_profile.h"
#if defined(__EMSCRIPTEN__)
#include "host/web/browser.h"
#endif

namespace tess {

namespace {
// An installed game finds its art beside itself (<prefix>/bin/tessaroo and
// <prefix>/share/tessaroo/sprites), wherever the prefix was moved; one run from the build tree
// reads the source tree's.
std::string AssetDir() {
    if (const char* env = std::getenv("TESSAROO_ASSET_DIR"); env && *env) return env;
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const std::filesystem::path installed =
            self.parent_path().parent_path() / "share" / "tessaroo";
        if (std::filesystem::is_directory(installed / "sprites", ec)) return installed.string();
    }
    return TESS_ASSET_DIR;
}

// Why the art folder holds nothing to draw, or nothing when it holds some PNG sprites. Without
// them the game would open on bare tints, with a warning for every sprite it lacks.
std::optional<std::string> ArtProblem(const std::string& dir) {
#if defined(__EMSCRIPTEN__)
    (void)dir;  // the page brings its sprites in its own pack
    return std::nullopt;
#else
    std::error_code ec;
    for (std::filesystem::directory_iterator it(std::filesystem::path(dir) / "sprites", ec), end;
         !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".png") return std::nullopt;
    const char* env = std::getenv("TESSAROO_ASSET_DIR");
    return "no art found: " + dir + "/sprites holds no PNG sprites" +
           (env && *env
                ? " (TESSAROO_ASSET_DIR names the art's folder; unset it for the game's own)"
                : "");
#endif
}

double CpuSeconds() {
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

// Lets the game settle, then counts what an idle game screen costs.
eng::Routine IdleProbe(eng::Desktop& desktop, int seconds) {
    co_await eng::wait(6);  // the intro, the first deal and its slide
    int frames = desktop.frames_drawn();
    double cpu = CpuSeconds();
    co_await eng::wait(seconds);
    std::printf("idle_seconds=%d frames_drawn=%d cpu_seconds=%.3f\n", seconds,
                desktop.frames_drawn() - frames, CpuSeconds() - cpu);
    std::fflush(stdout);
    desktop.request_quit();
}

// Synthesises the game's sounds on a worker thread (here, without threads) and hands them to the
// mixer once made.
eng::Routine LoadSounds(eng::Desktop& desktop, eng::Engine& engine) {
    auto clips = std::async(eng::kBackground, [] { return synthesize_sounds(Sounds()); });
    while (clips.wait_for(std::chrono::seconds(0)) == std::future_status::timeout)
        co_await eng::wait(0);
    for (auto& clip : clips.get())
        engine.audio().add(clip.name, std::move(clip.clip));
    desktop.load_sounds();
}

// The saved-game list the cloud-save popup's slots button opens, drawn over the game.
void InstallSavedGamesPanel(eng::Engine& engine, eng::FolderSavedGames& folder, Language language) {
    folder.select_screen = [&engine, &folder, language](const eng::SelectUiOptions& options,
                                                        std::vector<eng::SavedGameMetadata> slots,
                                                        eng::SavedGamesClient::Selected done) {
        eng::Node* canvas = engine.scene().find("Canvas");
        if (!canvas) {
            if (done) done(eng::SelectUiStatus::internal_error, {});
            return;
        }
        eng::SavedGamesPanel::show(
            engine, *canvas, GameSavedGamesLook(language), options, std::move(slots),
            std::move(done),
            [&folder](const eng::SavedGameMetadata& m) { folder.delete_saved_game(m); });
    };
}

// The house ads: posters of the sister games, and a strip pointing at one of them.
eng::HouseAdArt HouseAdArt(Language language) {
    const auto text = [language](T key) { return std::string(Text(key, language)); };
    return {.posters = {"cross_driftstone", "cross_quillmere"},
            .rewarded_poster = "cross_quillmere",
            .close_sprite = "btn_close",
            .banner_sprite = "plate",
            .banner_icon = "btn_cross_go_driftstone",
            .banner_text = text(T::art_driftstone_tagline),
            // Shown after a game over and on leaving a game for home alike: it speaks of the
            // poster, not of how play ended.
            .interstitial_caption = text(T::from_the_makers),
            .app_open_caption = text(T::welcome_back),
            .ad_badge = text(T::ad_badge),
            .reward_in_one = text(T::reward_in_one),
            .reward_in_many = text(T::reward_in_many),
            .reward_earned = text(T::reward_earned),
            .reward_lost_note = text(T::reward_lost_note),
            .fonts = GameOverlayFonts()};
}

// The device's toasts in the game's language.
eng::DesktopDeviceOptions DeviceOptions(Language language, eng::DesktopDeviceOptions options) {
    options.copied_toast = Text(T::copied, language);
    options.storage_lost_toast = Text(T::storage_lost, language);
    return options;
}

// The sprites lettered in the game's language, where it is not the art's first.
std::string SpriteVariant(Language language) {
    return language == Language::en ? std::string() : std::string(LanguageCode(language));
}

// The faces the art's own font list names, else the built-in ones.
eng::FontTable Fonts() {
    return eng::load_font_config(GameFonts(), std::filesystem::path(AssetDir()) / "fonts.conf");
}

// A folder under the system's temporary folder, removed with everything in it when it goes.
class ScratchFolder {
  public:
    explicit ScratchFolder(const std::string& stem) {
        std::error_code ec;
        path_ = std::filesystem::temp_directory_path(ec) /
                (stem + "-" + std::to_string(std::random_device{}()));
        ok_ = !ec && std::filesystem::create_directories(path_, ec) && !ec;
    }
    ~ScratchFolder() {
        std::error_code ec;
        if (ok_) std::filesystem::remove_all(path_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    bool ok() const { return ok_; }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
    bool ok_ = false;
};

// A picture as the game caches one: decoded, re-encoded as PNG, written whole.
bool CacheCrossPicture(eng::PictureCodec& pictures, const std::string& from,
                       const std::filesystem::path& to) {
    std::ifstream in(from, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
    std::string error;
    auto image = pictures.decode(bytes, {}, error);
    if (!image) return false;
    const auto png = pictures.encode_png(*image, error);
    auto file = eng::ReplaceFile::begin(to, error);
    return !png.empty() && file && file->commit(png, error);
}

std::uint64_t Seed(const Options& o) {
    if (o.seed) return *o.seed;
    std::random_device rd;
    return (static_cast<std::uint64_t>(rd()) << 32) ^ rd();
}
}  // namespace

int RunDesktop(const Options& options) {
    if (auto problem = ArtProblem(AssetDir())) {
        std::fprintf(stderr, "tessaroo: %s\n", problem->c_str());
        return 1;
    }
    StartUpFolders folders;
    if (auto rc = OpenStartUpFolders(options, /*player_folders=*/true, folders)) return *rc;
    const Language language = PickLanguage(options);
    eng::Engine engine;
    eng::Seams& seams = StartGame(engine, Seed(options), folders, language).seams;
    auto device = std::make_unique<eng::DesktopDeviceActions>(
        engine.main_thread(), DeviceOptions(language, {.offline = folders.offline}));
    eng::DesktopDeviceActions& deviceActions = *device;
    seams.device.install(std::move(device));
    auto folder = std::make_unique<eng::FolderSavedGames>(engine.main_thread(), *folders.cloud_dir);
    InstallSavedGamesPanel(engine, *folder, language);
    seams.saved_games.install(std::move(folder));
    deviceActions.on_toast = [toasts = std::make_shared<eng::ToastShelf>(
                                  engine, eng::ToastStyle{.fonts = GameOverlayFonts()})](
                                 std::string_view message) { toasts->show(message); };
    seams.game_services.install(std::make_unique<eng::DesktopGameServices>(
        engine, seams.profile(), GameServiceCatalog(language)));
    if (options.no_ads) eng::log_info("Ads: switched off (--no-ads); every load fails");
    seams.ads.install(std::make_unique<eng::DesktopAdClient>(
        engine, eng::HouseAdsOptions{.art = HouseAdArt(language),
                                     .fail_loads = options.no_ads,
                                     .online = [device = &deviceActions] {
                                         return eng::reachable(device->network_reachability());
                                     }}));

    // The window's class is the desktop entry's name, so the desktop files the window under the
    // installed game's launcher and icon (unless the player's environment already names one).
    const std::string app_id = StoreSettings{}.applicationId;
    setenv("SDL_VIDEO_X11_WMCLASS", app_id.c_str(), 0);
    setenv("SDL_VIDEO_WAYLAND_WMCLASS", app_id.c_str(), 0);

    // The scene first, so the sprites of its first frame can be decoding while the window
    // opens. The rest wait until that frame is up.
    BuildScene(engine, SceneOptions{.intro = true, .cross_server = folders.cross.server});
#if defined(__EMSCRIPTEN__)
    // The page decodes the sprites itself and hands over their pixels; there are no files.
    eng::web::feed_sprites(engine.sprites());
#endif
    auto sprites =
        eng::SpritePrefetch::start_first_frame(engine, AssetDir(), SpriteVariant(language));

    eng::DesktopOptions dopt{.asset_dir = AssetDir(),
                             .sprite_variant = SpriteVariant(language),
                             .title = kGameName,
                             .fonts = Fonts(),
                             .pictures = &seams.pictures()};
    std::string error;
    auto desktop = eng::Desktop::create(engine, dopt, error);
    if (!desktop) {
        sprites.reset();
        std::fprintf(stderr, "tessaroo: cannot open the game window: %s\n", error.c_str());
        if (error.find("--headless") == std::string::npos)
            std::fprintf(stderr, "Run 'tessaroo --headless' to play without a display.\n");
        return 1;
    }
    desktop->on_viewport_changed = [](int, int) {
        if (GamePlay::instance) GamePlay::instance->FitCanvasToScreen();
    };
    desktop->load_first_sprites(sprites.get());
    sprites.reset();
    // The first frame goes up before the audio device opens; nothing sounds that early.
    engine.step(0);
    desktop->render();
    if (options.first_frame_exit) return 0;
    desktop->load_rest_in_background();
    // The clips are pure arithmetic, made beside the first turns of the loop; nothing sounds
    // before the intro is over.
    engine.routines().start(nullptr, "LoadSounds", LoadSounds(*desktop, engine));
    if (options.idle_bench)
        engine.routines().start(nullptr, "IdleProbe", IdleProbe(*desktop, *options.idle_bench));
    // Quitting from the game ends the loop as closing the window does.
    deviceActions.on_quit = [d = desktop.get()] { d->request_quit(); };
    deviceActions.on_copy = [d = desktop.get()](const std::string& text) {
        return d->copy_to_clipboard(text);
    };
    desktop->run_loop();
    // Quitting mid-game keeps the game for the next launch.
    if (GameDataManager::instance) GameDataManager::instance->OnApplicationQuit();
    deviceActions.on_quit = nullptr;
    deviceActions.on_copy = nullptr;
    return 0;
}

int RunScreenshot(const Options& options) {
    if (auto problem = ArtProblem(AssetDir())) {
        std::fprintf(stderr, "tessaroo: %s\n", problem->c_str());
        return 1;
    }
    // A path that cannot be written fails now, not after the whole run.
    std::string error;
    auto file = eng::ReplaceFile::begin(*options.screenshot, error);
    if (!file) {
        std::fprintf(stderr, "tessaroo: %s\n", error.c_str());
        return 1;
    }
    eng::set_log_quiet(true);
    eng::Engine engine;
    // The world outside, made here and handed to the game, which keeps it with its scene.
    GameContext& game =
        GameContext::Attach(engine.scene(), std::make_unique<eng::Seams>(engine.main_thread()));
    const Language language = game.language = PickLanguage(options);
    eng::Seams& seams = game.seams();
    // A profile with some history for the screens that show it.
    eng::PlayerProfile& profile = seams.profile();
    engine.random().seed(options.seed.value_or(1));

    seams.pictures.install(std::make_unique<eng::LibPictureCodec>());
    // 720 x 1280, the reference canvas, unless --size gives another window.
    const WindowSize size = options.size.value_or(WindowSize{});
    eng::DesktopOptions dopt{.offscreen = true,
                             .width = size.width,
                             .height = size.height,
                             .asset_dir = AssetDir(),
                             .sprite_variant = SpriteVariant(language),
                             .fonts = Fonts(),
                             .audio = false,
                             .pictures = &seams.pictures()};
    auto desktop = eng::Desktop::create(engine, dopt, error);
    if (!desktop) {
        std::fprintf(stderr, "tessaroo: cannot render offscreen (%s)\n", error.c_str());
        return 1;
    }
    desktop->on_viewport_changed = [](int, int) {
        if (GamePlay::instance) GamePlay::instance->FitCanvasToScreen();
    };
    const std::string scene = options.scene.value_or("play");
    SeedStoreForScene(scene, seams.prefs());
    if (scene == "stats") SeedStatisticsForScene(profile);
    if (scene == "leaderboard" || scene == "achievements" || scene == "toast") {
        // The desktop's own device and services, on a profile with some history; the network is
        // taken as there (no routing tables are read) except where the toast needs it gone.
        auto device = std::make_unique<eng::DesktopDeviceActions>(
            engine.main_thread(),
            DeviceOptions(language, {.routes = {.ipv4 = "", .ipv6 = "", .interfaces = ""},
                                     .offline = scene == "toast"}));
        device->on_toast = [toasts = std::make_shared<eng::ToastShelf>(
                                engine, eng::ToastStyle{.fonts = GameOverlayFonts()})](
                               std::string_view message) { toasts->show(message); };
        seams.device.install(std::move(device));
        const std::int64_t now = SeedProfileForScene(profile);
        seams.game_services.install(std::make_unique<eng::DesktopGameServices>(
            engine, profile, GameServiceCatalog(language),
            eng::DesktopServicesOptions{
                .clock = [now] { return now; },
                .system_user =
                    [language] { return std::string(Text(T::default_player, language)); }}));
    }
    if (ShowsHouseAds(scene))
        seams.ads.install(std::make_unique<eng::DesktopAdClient>(
            engine, eng::HouseAdsOptions{.art = HouseAdArt(language)}));
    // The sister-game popup shows a picture from the data folder: a folder of the scene's own,
    // holding a made-up cached picture (the Quillmere poster), gone with the run.
    std::optional<ScratchFolder> crossFolder;
    if (scene == "cross") {
        crossFolder.emplace("tessaroo-cross-scene");
        if (!crossFolder->ok() ||
            !CacheCrossPicture(
                seams.pictures(), AssetDir() + "/sprites/cross_quillmere.png",
                crossFolder->path() / (std::string(kCrossScenePicture) + "_cross.png"))) {
            std::fprintf(stderr, "tessaroo: cannot set up the cross scene's picture\n");
            return 1;
        }
    }
    if (crossFolder)
        seams.files.install(std::make_unique<eng::FolderDataFiles>(crossFolder->path()));
    SceneHandles h = BuildScene(engine);
    desktop->load_sprites();

    if (!ReachScene(scene, engine, h, options)) {
        std::fprintf(stderr, "tessaroo: the %s screen did not come up\n", scene.c_str());
        return 1;
    }
    for (int i = 0; i < options.frames.value_or(1); ++i)
        engine.step(1.0 / 60.0);
    std::vector<std::uint8_t> png;
    if (!desktop->encode_png(png, /*whole_window=*/true)) {
        std::fprintf(stderr, "tessaroo: could not make the picture for %s\n",
                     options.screenshot->c_str());
        return 1;
    }
    if (!file->commit(png, error)) {
        std::fprintf(stderr, "tessaroo: %s\n", error.c_str());
        return 1;
    }
    std::printf("screenshot=%s score=%d moves=%d\n", options.screenshot->c_str(),
                h.gamePlay->scoring.Score, h.gamePlay->scoring.TotalMoves);
    return 0;
}

}  // namespace tess
