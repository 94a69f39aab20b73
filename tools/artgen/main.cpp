// Usage:
//   artgen OUT_DIR [NAME_FILTER]          write every sprite (or those whose name contains
//                                         NAME_FILTER) as PNG into OUT_DIR
//   artgen --preview OUT.png SPRITE_DIR [SCALE [X Y W H]]
//                                         compose a mock game frame from written sprites, and
//                                         beside it OUT_intro, _held (a piece of every tone held
//                                         over the board), _locked (every tone free and locked
//                                         in the tray), _home, _end, _pause, _continue,
//                                         _newbest, _rateus, _quit, _save, _driftstone and
//                                         _quillmere; optionally cropped
//   artgen --icons OUT_DIR NAME           write the game's icon as
//   OUT_DIR/hicolor/SxS/apps/NAME.png
//                                         in each size of the desktop's icon theme
//   artgen --page-icons OUT_DIR           write the page's launcher icons: icon-512.png and
//                                         icon-maskable.png (512 pixels, full bleed)
//   artgen --sheet OUT.png ZOOM BG_HEX FILE.png...
//                                         lay sprites side by side, zoomed, for inspection
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "buttons.h"
#include "game/layout/dark_wood.h"
#include "icons.h"
#include "sprites.h"
#include "words.h"

namespace {

using artgen::Image;

// One sprite to write. The name is both the file's stem and what the command line filter matches.
// `make` may be called several times, once per language, so it must be repeatable. `floating` only
// decides whether a visible border raises a warning; it never makes a job fail.
struct Job {
    std::string name;
    std::function<Image()> make;
    bool floating = true;  // drawn over other art: nothing may touch the sprite's border
};

// Highest alpha along the outermost pixel ring; anything visible there was clipped.
float border_alpha(const Image& img) {
    // Stays 0 for a fully clear border. Corners are read twice, which does not change a maximum.
    // The reads at w - 1 and h - 1 need a picture that is not empty; generate comes here only
    // after turning away those of width 0.
    float m = 0;
    for (int x = 0; x < img.w; ++x)
        m = std::max({m, img.at(x, 0).a, img.at(x, img.h - 1).a});
    for (int y = 0; y < img.h; ++y)
        m = std::max({m, img.at(0, y).a, img.at(img.w - 1, y).a});
    return m;
}

// Lists the work without drawing any of it: each entry holds a function that generate calls later.
// The order of the button lists matters, since their seeds are counted off in sequence, and the
// dark twins must come last because they are derived from the entries already listed.
std::vector<Job> all_jobs() {
    using namespace artgen;
    // Generators that take arguments are wrapped in lambdas, so calls such as placed_block() also
    // run at drawing time. That lets them see the wood set and language in force then, rather than
    // those in force while the list was built.
    std::vector<Job> jobs = {
        {"background", make_background, false},
        {"intro_bg", make_intro_background, false},
        {"board", make_board, false},
        {"BlockImage1", [] { return block_image(placed_block()); }},
        {"BlockImage2", [] { return block_image(highlight_block()); }},
        {"tray_panel", make_tray_panel, false},
        {"intro_logo", make_title_logo},
        {"intro_bar_bg", make_bar_groove, false},
        {"intro_bar", make_bar_fill, false},
        {"plate", [] { return make_plate(); }},
        {"plate_pause", [] { return make_plate(112); }},
        {"button_pause", make_pause_button},
        {"shadow_piece", make_piece_shadow},
        {"key_corner_tl", [] { return make_key_corner(0); }},
        {"key_corner_tr", [] { return make_key_corner(1); }},
        {"key_corner_br", [] { return make_key_corner(2); }},
        {"key_corner_bl", [] { return make_key_corner(3); }},
        {"icon", make_icon, false},
        {"title_logo", make_home_top, false},
        {"wood_bottom", make_home_bottom, false},
        {"wood_center", make_home_centre},
        {"wood_puzzle", make_home_puzzle},
        {"plate_best", [] { return make_home_plate(T::art_best); }},
        {"plate_score", [] { return make_home_plate(T::art_score); }},
        {"plate_top_best", [] { return make_top_plate(T::art_best); }},
        {"plate_top_score", [] { return make_top_plate(T::art_score); }},
        {"wood_top_pause", make_pause_top, false},
        {"wood_bottom_pause", make_pause_bottom, false},
        {"pop_panel", make_pop_panel},
        {"pop_rateus", make_pop_rateus},
        {"pop_quit", make_pop_quit},
        {"pop_gamesave", make_pop_gamesave},
        {"pop_stats", [] { return make_pop_stats(1); }},
        {"pop_stats_two", [] { return make_pop_stats(2); }},
        {"pop_cross", make_pop_cross},
        {"pop_newgame", make_pop_newgame},
        {"continue_title", make_continue_title},
        {"continue_counter_bg", make_counter_disc},
        {"best_effect", make_best_effect},
        {"new_mark", make_new_mark},
        {"cross_driftstone", make_cross_driftstone},
        {"cross_quillmere", make_cross_quillmere},
    };
    const struct {
        const char* name;
        int size;
        Icon icon;
    } round_buttons[] = {
        {"btn_play", 200, Icon::play},
        {"btn_replay", 200, Icon::replay},
        {"btn_pause", 120, Icon::pause},
        {"btn_home", 120, Icon::home},
        {"btn_sound_off", 120, Icon::sound_on},
        {"btn_sound_on", 120, Icon::sound_off},
        {"btn_leaderboard", 120, Icon::leaderboard},
        {"btn_achievements", 120, Icon::achievements},
        {"btn_heart", 120, Icon::heart},
        {"btn_share", 120, Icon::share},
        {"btn_cloud", 120, Icon::cloud},
        {"btn_terms", 120, Icon::terms},
        {"btn_close", 96, Icon::close},
    };
    // Designated initialisers: a field not named here keeps TextButton's own default, so the
    // entries giving no w or h share the default size. The seed is filled in by the loop below.
    const struct {
        const char* name;
        TextButton look;
    } text_buttons[] = {
        {"btn_yes", {.label = T::art_yes, .tone = ButtonTone::green, .icon = Icon::check}},
        {"btn_no", {.label = T::art_no, .tone = ButtonTone::red, .icon = Icon::cross_small}},
        {"btn_rate", {.label = T::art_rate, .tone = ButtonTone::warm, .icon = Icon::star}},
        {"btn_later", {.label = T::art_later, .tone = ButtonTone::plain, .icon = Icon::clock}},
        {"btn_ok", {.label = T::art_ok, .tone = ButtonTone::warm, .icon = Icon::check}},
        {"btn_save",
         {.w = 156,
          .h = 80,
          .label = T::art_save,
          .tone = ButtonTone::warm,
          .icon = Icon::cloud_up}},
        {"btn_load",
         {.w = 156,
          .h = 80,
          .label = T::art_load,
          .tone = ButtonTone::warm,
          .icon = Icon::cloud_down}},
        {"btn_slots",
         {.w = 156,
          .h = 80,
          .label = T::art_slots,
          .tone = ButtonTone::plain,
          .icon = Icon::slots}},
        {"continue_btn",
         {.w = 440,
          .h = 120,
          .label = T::art_continue,
          .tone = ButtonTone::green,
          .icon = Icon::video}},
        {"btn_cross_go_driftstone",
         {.w = 420,
          .h = 100,
          .label = T::art_play_driftstone,
          .tone = ButtonTone::stone,
          .icon = Icon::play}},
        {"btn_cross_go_quillmere",
         {.w = 420,
          .h = 100,
          .label = T::art_play_quillmere,
          .tone = ButtonTone::ink,
          .icon = Icon::play}},
        {"continue_decline",
         {.w = 260,
          .h = 76,
          .label = T::art_no_thanks,
          .tone = ButtonTone::plain,
          .icon = std::nullopt,
          .label_h = 0.62f}},
    };
    // One counter runs through the lists: the 12 text buttons take 501 to 512, the 13 round ones
    // 513 to 525, the two theme buttons 526 and 527, and btn_stats 528. Inserting an entry in an
    // earlier list shifts the seed of each one after it, so add new buttons at the end or give
    // them a fixed seed.
    uint32_t seed = 501;
    for (const auto& b : text_buttons) {
        // A copy, captured by value below: the table is local to this function, while the lambda
        // outlives it inside the returned job.
        TextButton look = b.look;
        look.seed = seed++;
        jobs.push_back({b.name, [look] { return make_text_button(look); }});
    }
    for (const auto& b : round_buttons) {
        // Captures the current seed by value before it moves on, so each button keeps its own
        // number.
        jobs.push_back({b.name, [b, seed] { return make_round_button(b.size, b.icon, seed); }});
        ++seed;
    }
    // The theme switch's faces, after the rest so that every older sprite keeps its seed.
    const struct {
        const char* name;
        TextButton look;
    } theme_buttons[] = {
        {"btn_theme_dark",
         {.w = 300,
          .h = 84,
          .label = T::art_dark_wood,
          .tone = ButtonTone::walnut,
          .icon = std::nullopt,
          .label_h = 0.62f}},
        {"btn_theme_light",
         {.w = 300,
          .h = 84,
          .label = T::art_light_wood,
          .tone = ButtonTone::maple,
          .icon = std::nullopt,
          .label_h = 0.62f}},
    };
    for (const auto& b : theme_buttons) {
        TextButton look = b.look;
        look.seed = seed++;
        jobs.push_back({b.name, [look] { return make_text_button(look); }});
    }
    // The statistics button, after those for the same reason.
    jobs.push_back({"btn_stats", [seed] { return make_round_button(120, Icon::stats, seed); }});
    // Leaves the counter at 529, ready for a button added after this one.
    ++seed;
    // Seeded apart from the lists above, so adding it left every other button as it was.
    jobs.push_back({"btn_cross_get", [] {
                        return make_text_button({.w = 420,
                                                 .h = 100,
                                                 .label = T::art_play_now,
                                                 .tone = ButtonTone::green,
                                                 .icon = Icon::play,
                                                 .seed = 761});
                    }});
    // While a game waits: the big green disc in the start button's socket goes on with it, the
    // pill under it starts afresh.
    jobs.push_back(
        {"btn_resume", [] { return make_round_button(200, Icon::play, 603, ButtonTone::green); }});
    jobs.push_back({"btn_new_game", [] {
                        return make_text_button({.w = 210,
                                                 .h = 68,
                                                 .label = T::art_new_game,
                                                 .tone = ButtonTone::plain,
                                                 .icon = Icon::replay,
                                                 .seed = 602});
                    }});
    // The service screens' boards and the marks of a locked piece and of an achievement.
    jobs.push_back({"pop_leaderboard", make_pop_leaderboard});
    jobs.push_back({"pop_achievements", make_pop_achievements});
    jobs.push_back({"pop_busy", make_pop_busy});
    jobs.push_back({"mark_locked", [] { return make_mark(Icon::lock, 40); }});
    jobs.push_back({"mark_unlocked", [] { return make_mark(Icon::check, 40); }});
    for (int i = 0; i < 6; ++i) {
        // The index is captured by value, since the loop variable is gone by the time the sprite
        // is drawn.
        jobs.push_back({"piece_" + std::to_string(i), [i] { return block_image(piece_block(i)); }});
    }
    // Inclusive, unlike its neighbours: the digits 0 to 5 make six sprites.
    for (int i = 0; i <= 5; ++i)
        jobs.push_back({"count_" + std::to_string(i), [i] { return make_count_digit(i); }});
    for (int i = 0; i < 5; ++i) {
        jobs.push_back({"Sp_Text_" + std::to_string(i), [i] { return make_praise(i); }});
        jobs.push_back({"Sp_Num_" + std::to_string(i), [i] { return make_combo_badge(i); }});
    }
    // The dark woods' twins: the same sprites drawn again from the dark set.
    const std::size_t light = jobs.size();
    // Walks by index up to the size taken before the loop. The push_back below may move the
    // vector's storage, which would invalidate iterators and references, and the twins it appends
    // must not be considered for twins of their own.
    for (std::size_t j = 0; j < light; ++j) {
        // Only names in kDarkWood get a twin. The list comes from a header of the game, so a
        // sprite added there is picked up here, provided its name matches exactly.
        if (std::find(tess::Layout::kDarkWood.begin(), tess::Layout::kDarkWood.end(),
                      jobs[j].name) == tess::Layout::kDarkWood.end())
            continue;
        jobs.push_back({jobs[j].name + "_dark",
                        [make = jobs[j].make] {
                            // The wood set is state outside the generator, so it is switched on
                            // for this one drawing and put back straight after. Otherwise the
                            // light sprites drawn later would come out dark. A redraw in another
                            // language passes through here again and so stays dark too.
                            set_dark_wood(true);
                            Image img = make();
                            set_dark_wood(false);
                            return img;
                        },
                        jobs[j].floating});
    }
    return jobs;
}

// The folder the pictures go to, made if it is missing; false (and why, on stderr) if it cannot be.
bool make_folder(const std::string& out_dir) {
    // With an error_code the call reports failure instead of throwing. A folder that already
    // exists is not an error, so repeated runs into the same place work.
    std::error_code ec;
    std::filesystem::create_directories(out_dir, ec);
    if (!ec) return true;
    std::fprintf(stderr, "artgen: cannot create %s: %s\n", out_dir.c_str(), ec.message().c_str());
    return false;
}

// Draws and saves the jobs one after another. A sprite that fails is counted and the rest still
// run, so one pass shows all the failures; the exit code is 1 if there was at least one. `only`
// may be null, meaning no filter.
int generate(const std::string& out_dir, const char* only) {
    if (!make_folder(out_dir)) return 1;
    int failures = 0;
    const auto start = std::chrono::steady_clock::now();
    for (const Job& job : all_jobs()) {
        // A plain, case-sensitive substring test: "intro" selects intro_bg, intro_logo,
        // intro_bar_bg and intro_bar. A filter that matches nothing draws nothing and still counts
        // as success.
        if (only && job.name.find(only) == std::string::npos) continue;
        const auto t0 = std::chrono::steady_clock::now();
        // The result is dropped on purpose. The call clears a mark left by the previous job, whose
        // redraws in other languages happen after its own check; without it a sprite with no words
        // could be taken for a lettered one.
        artgen::take_lettered();
        const Image img = job.make();
        // A lettered sprite is lettered again in every other language, beside the first.
        std::vector<std::pair<std::string, Image>> made{{job.name, img}};
        if (artgen::take_lettered()) {
            for (const tess::Language l : tess::kLanguages) {
                // The first drawing was already the English one, saved under the bare name.
                if (l == tess::Language::en) continue;
                artgen::set_language(l);
                // The language code follows the whole job name, so a dark twin's file reads
                // NAME_dark.CODE.png.
                made.emplace_back(job.name + "." + std::string(tess::LanguageCode(l)), job.make());
                // Back to English at once, because the next job's first drawing relies on it.
                artgen::set_language(tess::Language::en);
            }
        }
        bool saved = true;
        for (const auto& [name, image] : made) {
            // A width of 0 is how a generator's failure shows. The loop carries on, so the other
            // languages of the same sprite are still written.
            if (image.w == 0) {
                std::fprintf(stderr, "artgen: %s was not generated\n", name.c_str());
                saved = false;
            } else if (!artgen::save_png(image, out_dir + "/" + name + ".png")) {
                saved = false;
            }
        }
        // Counts sprites, not files: one that fails in three languages adds 1. Skipping ahead also
        // leaves out its report line and border check.
        if (!saved) {
            ++failures;
            continue;
        }
        // Covers drawing and saving in all the sprite's languages, whereas the size printed beside
        // it is that of the English picture.
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count();
        std::printf("%-24s %4dx%-4d %7.0f ms\n", job.name.c_str(), img.w, img.h, ms);
        for (const auto& [name, image] : made) {
            // The threshold, about 5 steps out of 255, lets the faint tail of a soft shadow pass.
            // Each language is checked, as a longer word may reach the edge where the English one
            // does not. The files are already saved and the exit code is unaffected.
            if (job.floating && border_alpha(image) > 0.02f) {
                std::printf("artgen: warning: %s touches its border (alpha %.2f), art is clipped\n",
                            name.c_str(), border_alpha(image));
            }
        }
    }
    const double total =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("artgen: done in %.1f s%s\n", total, failures ? " with failures" : "");
    return failures ? 1 : 0;
}

int write_page_icons(const std::string& out_dir) {
    if (!make_folder(out_dir)) return 1;
    const std::filesystem::path dir(out_dir);
    // The && stops at the first failure, so the maskable icon is not attempted if the plain one
    // could not be saved. The conditional turns success into exit code 0.
    return artgen::save_png(artgen::make_app_icon(512), (dir / "icon-512.png").string()) &&
                   artgen::save_png(artgen::make_maskable_icon(512),
                                    (dir / "icon-maskable.png").string())
               ? 0
               : 1;
}

// Writes NAME.png once per size, each picture requested at its own size. For 48 the path is
// OUT_DIR/hicolor/48x48/apps/NAME.png. The first failure ends the run with 1, and sizes already
// written stay on disk.
int write_icons(const std::string& out_dir, const std::string& name) {
    for (int side : {16, 24, 32, 48, 64, 128, 256, 512}) {
        const std::string size = std::to_string(side) + "x" + std::to_string(side);
        const std::filesystem::path dir =
            std::filesystem::path(out_dir) / "hicolor" / size / "apps";
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        if (ec) {
            std::fprintf(stderr, "artgen: cannot create %s: %s\n", dir.c_str(),
                         ec.message().c_str());
            return 1;
        }
        if (!artgen::save_png(artgen::make_app_icon(side), (dir / (name + ".png")).string()))
            return 1;
    }
    return 0;
}

}  // namespace

// Picks the mode from the first argument; one that is no known option is taken as the output
// folder. Returns 0 on success, 1 when work fails and 2 for wrong usage.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: artgen OUT_DIR [NAME_FILTER]\n"
                     "       artgen --preview OUT.png SPRITE_DIR [SCALE [X Y W H]]\n"
                     "       artgen --icons OUT_DIR NAME\n"
                     "       artgen --page-icons OUT_DIR\n"
                     "       artgen --sheet OUT.png ZOOM BG_HEX FILE.png...\n");
        return 2;
    }
    // SDL_Init(0) starts no subsystem, so no display is needed. IMG_Init returns the formats it
    // has loaded rather than an error code, hence the test of the PNG bit.
    if (SDL_Init(0) != 0 || TTF_Init() != 0 || (IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) == 0) {
        std::fprintf(stderr, "artgen: SDL init failed: %s\n", SDL_GetError());
        return 1;
    }
    // The modes store their result here instead of returning, so that the libraries are shut down
    // at the end whichever one ran.
    int rc = 0;
    if (std::strcmp(argv[1], "--sheet") == 0 && argc >= 6) {
        // Everything from the sixth argument on is a sprite to lay out. The zoom is read as a
        // decimal number and the background as hexadecimal, with or without a leading 0x.
        const std::vector<std::string> files(argv + 5, argv + argc);
        rc = artgen::write_sheet(files, argv[2], std::strtof(argv[3], nullptr),
                                 uint32_t(std::strtoul(argv[4], nullptr, 16)))
                 ? 0
                 : 1;
    } else if (std::strcmp(argv[1], "--icons") == 0) {
        if (argc != 4) {
            std::fprintf(stderr, "usage: artgen --icons OUT_DIR NAME\n");
            rc = 2;
        } else {
            rc = write_icons(argv[2], argv[3]);
        }
    } else if (std::strcmp(argv[1], "--page-icons") == 0) {
        if (argc != 3) {
            std::fprintf(stderr, "usage: artgen --page-icons OUT_DIR\n");
            rc = 2;
        } else {
            rc = write_page_icons(argv[2]);
        }
    } else if (std::strcmp(argv[1], "--preview") == 0) {
        if (argc < 4) {
            std::fprintf(stderr, "usage: artgen --preview OUT.png SPRITE_DIR [SCALE [X Y W H]]\n");
            rc = 2;
        } else {
            const float scale = argc > 4 ? std::strtof(argv[4], nullptr) : 1.0f;
            int crop[4] = {0, 0, 0, 0};
            // The crop counts only when all four numbers are there, argv[5] to argv[8]; with fewer
            // they are ignored and the null pointer below asks for the whole frame.
            const bool cropped = argc > 8;
            for (int i = 0; cropped && i < 4; ++i)
                crop[i] = std::atoi(argv[5 + i]);
            // The sprite folder goes first here, the reverse of the command line's order. Text
            // that is no number makes strtof return 0, and a scale of zero or less falls back to
            // 1.
            rc = artgen::write_preview(argv[3], argv[2], scale > 0 ? scale : 1.0f,
                                       cropped ? crop : nullptr)
                     ? 0
                     : 1;
        }
    } else {
        rc = generate(argv[1], argc > 2 ? argv[2] : nullptr);
    }
    // Shut down in the reverse of the order they were started, with SDL itself last since the
    // other two are built on it.
    IMG_Quit();
    TTF_Quit();
    SDL_Quit();
    return rc;
}
