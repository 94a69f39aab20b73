// Every text a panel or popup shows, in both woods, against what lies behind it: the texts the
// game writes, measured on the frame as drawn, and the lettering burnt into the boards, measured
// on the shipped sprites. Contrast is the ratio of relative luminances that the guidelines for
// text use; 4.5 : 1 is their floor for body text.
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/game_settings.h"
#include "app/options.h"
#include "app/screenshot_scenes.h"
#include "app/service_catalog.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "game/build/scene_designer.h"
#include "game/play/game_play.h"
#include "game/records/game_context.h"
#include "game/text/texts.h"
#include "host/desktop/desktop_device.h"
#include "host/desktop/desktop_services.h"
#include "host/desktop/saved_games_panel.h"
#include "host/desktop/toast_shelf.h"
#include "host/sdl/desktop.h"
#include "sdl/sprite_file.h"

namespace {

constexpr double kMinContrast = 4.5;

double Linear(double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(const std::uint8_t* p) {
    return 0.2126 * Linear(p[0] / 255.0) + 0.7152 * Linear(p[1] / 255.0) +
           0.0722 * Linear(p[2] / 255.0);
}

double Ratio(double a, double b) {
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// The value `share` of the way through `v`, sorted.
double Quantile(std::vector<double> v, double share) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(share * static_cast<double>(v.size() - 1))];
}

// Ink against ground, from the ink's pixels and the ground's: the ink's core (its median) against
// the ground at its worst, the tenth of it nearest the ink, so grain or a joint running under the
// letters counts.
double InkContrast(const std::vector<double>& ink, const std::vector<double>& ground) {
    const double inkL = Quantile(ink, 0.5);
    const bool light_ink = inkL > Quantile(ground, 0.5);
    return Ratio(inkL, Quantile(ground, light_ink ? 0.9 : 0.1));
}

// --- the texts the game writes, on the drawn frame --------------------------------------------

struct TextOnScreen {
    std::string what;
    double contrast = 0;
};

// Each text's strokes are found by drawing the frame with and without every text: the pixels a
// text changes inside its own box. Its ink is where it changes them most, its ground the frame
// without it under its strokes.
std::vector<TextOnScreen> MeasureTexts(eng::Engine& engine, eng::Desktop& desktop,
                                       const eng::Node& under) {
    std::vector<eng::Node*> texts;
    std::vector<eng::Node*> stack{const_cast<eng::Node*>(&under)};
    while (!stack.empty()) {
        eng::Node* n = stack.back();
        stack.pop_back();
        if (!n->active_in_hierarchy()) continue;
        if (n->text && !n->text->text.empty() && n->text->color.a > 0.01f) texts.push_back(n);
        for (const auto& c : n->children())
            stack.push_back(c.get());
    }
    eng::Image with, without;
    EXPECT_TRUE(desktop.capture(with));
    std::vector<float> alpha;
    for (eng::Node* t : texts) {
        alpha.push_back(t->text->color.a);
        t->text->color.a = 0;
    }
    EXPECT_TRUE(desktop.capture(without));
    for (std::size_t i = 0; i < texts.size(); ++i)
        texts[i]->text->color.a = alpha[i];

    std::vector<TextOnScreen> out;
    for (eng::Node* t : texts) {
        const eng::Affine m = t->world_matrix();
        eng::Vec2 lo{1e9f, 1e9f}, hi{-1e9f, -1e9f};
        for (eng::Vec2 corner :
             {t->rect_min(), t->rect_max(), eng::Vec2{t->rect_min().x, t->rect_max().y},
              eng::Vec2{t->rect_max().x, t->rect_min().y}}) {
            const eng::Vec2 s = engine.scene().world_to_screen(m.apply(corner));
            lo = {std::min(lo.x, s.x), std::min(lo.y, s.y)};
            hi = {std::max(hi.x, s.x), std::max(hi.y, s.y)};
        }
        const int x0 = std::max(0, static_cast<int>(lo.x)),
                  y0 = std::max(0, static_cast<int>(lo.y));
        const int x1 = std::min(with.width, static_cast<int>(hi.x) + 1);
        const int y1 = std::min(with.height, static_cast<int>(hi.y) + 1);
        struct Px {
            int diff;
            double ink, ground;
        };
        std::vector<Px> strokes;
        int most = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const std::size_t o = (static_cast<std::size_t>(y) * with.width + x) * 4;
                int d = 0;
                for (int k = 0; k < 3; ++k)
                    d = std::max(d, std::abs(int(with.rgba[o + k]) - int(without.rgba[o + k])));
                if (d < 24) continue;
                strokes.push_back({d, Luminance(&with.rgba[o]), Luminance(&without.rgba[o])});
                most = std::max(most, d);
            }
        std::vector<double> ink, ground;
        for (const Px& p : strokes) {
            ground.push_back(p.ground);
            if (p.diff >= most * 0.8) ink.push_back(p.ink);
        }
        // A text that changes nothing is under something else (a plate waiting under a panel).
        if (ink.empty()) continue;
        out.push_back({"'" + t->text->text + "' (" + t->name + ")", InkContrast(ink, ground)});
    }
    return out;
}

struct SceneCase {
    const char* scene;
    bool dark;
    tess::Language language;
};

// Each screen reached as the screenshots reach it, on the seeded history they show.
class PanelTexts : public ::testing::TestWithParam<SceneCase> {
  protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        eng::set_log_quiet(true);
        tess::GameContext& game = tess::GameContext::Attach(
            engine.scene(), std::make_unique<eng::Seams>(engine.main_thread()));
        const tess::Language language = game.language = GetParam().language;
        seams = &game.seams();
        engine.random().seed(1);
        std::string error;
        desktop = eng::Desktop::create(
            engine,
            eng::DesktopOptions{.offscreen = true,
                                .asset_dir = TESS_ASSET_DIR,
                                .sprite_variant = language == tess::Language::en
                                                      ? std::string()
                                                      : std::string(tess::LanguageCode(language)),
                                .fonts = tess::GameFonts(),
                                .audio = false},
            error);
        ASSERT_TRUE(desktop) << error;
        // As the screenshot run sets each scene up.
        const std::string scene = GetParam().scene;
        tess::SeedStoreForScene(scene, seams->prefs());
        if (scene == "stats") tess::SeedStatisticsForScene(seams->profile());
        if (scene == "leaderboard" || scene == "achievements" || scene == "toast") {
            const std::int64_t now = tess::SeedProfileForScene(seams->profile());
            auto device = std::make_unique<eng::DesktopDeviceActions>(
                engine.main_thread(),
                eng::DesktopDeviceOptions{.routes = {.ipv4 = "", .ipv6 = "", .interfaces = ""},
                                          .offline = scene == "toast"});
            device->on_toast = [toasts = std::make_shared<eng::ToastShelf>(
                                    engine, eng::ToastStyle{.fonts = tess::GameOverlayFonts()})](
                                   std::string_view message) { toasts->show(message); };
            seams->device.install(std::move(device));
            seams->game_services.install(std::make_unique<eng::DesktopGameServices>(
                engine, seams->profile(), tess::GameServiceCatalog(language),
                eng::DesktopServicesOptions{.clock = [now] { return now; },
                                            .system_user =
                                                [language] {
                                                    return std::string(tess::Text(
                                                        tess::T::default_player, language));
                                                }}));
        }
        h = tess::BuildScene(engine);
        desktop->load_sprites();
        tess::Options options;
        options.theme = GetParam().dark ? tess::Theme::dark : tess::Theme::light;
        eng::LogCapture quiet;
        // The cloud save's list of slots opens from its popup.
        const bool slots = scene == "slots";
        ASSERT_TRUE(tess::ReachScene(slots ? "save" : scene, engine, h, options)) << scene;
        if (slots) {
            eng::Node* canvas = engine.scene().find("Canvas");
            ASSERT_NE(canvas, nullptr);
            eng::SavedGamesPanel::show(
                engine, *canvas, tess::GameSavedGamesLook(language),
                {.title = std::string(tess::Text(tess::T::select_saved_game, language))},
                {{.filename = "a", .description = "Saved game at 2026-12-20 18:40"},
                 {.filename = "b", .description = "Saved game at 2026-12-23 09:05"}},
                nullptr, nullptr);
        }
        engine.step(1.0 / 60.0);
    }

    eng::Engine engine;
    eng::Seams* seams = nullptr;
    std::unique_ptr<eng::Desktop> desktop;
    tess::SceneHandles h;
};

// The node whose texts the screen is for: the popup or panel up, else the whole screen.
const eng::Node* Readable(std::string_view scene, eng::Engine& engine, tess::GamePlay& gp) {
    if (scene == "stats") return gp.popups.UI_pop_stats;
    if (scene == "save") return gp.popups.UI_pop_gamesave;
    if (scene == "leaderboard" || scene == "achievements")
        return engine.scene().find("ServiceScreen");
    if (scene == "toast") return engine.scene().find("DesktopToast");
    if (scene == "slots") return eng::saved_games_panel(engine.scene());
    if (scene == "saving") return engine.scene().find("POP_saving");
    return &engine.scene().root();
}

TEST_P(PanelTexts, EveryTextReadsAgainstWhatLiesBehindIt) {
    const eng::Node* under = Readable(GetParam().scene, engine, *h.gamePlay);
    ASSERT_NE(under, nullptr);
    const auto texts = MeasureTexts(engine, *desktop, *under);
    EXPECT_FALSE(texts.empty()) << "a screen with texts to read";
    for (const TextOnScreen& t : texts) {
        // TESS_PRINT_CONTRAST=1 lists every figure, for tuning the art.
        if (std::getenv("TESS_PRINT_CONTRAST"))
            std::printf("%-44s %6.2f\n", t.what.c_str(), t.contrast);
        EXPECT_GE(t.contrast, kMinContrast) << t.what;
    }
}

// The boards are carved for the game's catalogue: a groove for every achievement and for every
// rank the leaderboard lists, so no row closes up on the shipped art.
TEST(ServiceBoards, HaveAGrooveForEveryRowTheGameShows) {
    const eng::ServiceCatalog catalog = tess::GameServiceCatalog(tess::Language::en);
    EXPECT_EQ(static_cast<std::size_t>(catalog.look.achievements.rows),
              catalog.achievements.size());
    EXPECT_EQ(catalog.look.leaderboard.rows, eng::DesktopServicesOptions{}.leaderboard_rows);
    for (const eng::ServiceBoard* b : {&catalog.look.leaderboard, &catalog.look.achievements}) {
        SCOPED_TRACE(b->sprite);
        ASSERT_NE(IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG, 0);
        SDL_Surface* art =
            IMG_Load((std::string(TESS_ASSET_DIR) + "/sprites/" + b->sprite + ".png").c_str());
        ASSERT_NE(art, nullptr);
        EXPECT_EQ(art->w, static_cast<int>(b->size.x));
        EXPECT_EQ(art->h, static_cast<int>(b->size.y));
        SDL_FreeSurface(art);
    }
}

std::string CaseName(const ::testing::TestParamInfo<SceneCase>& info) {
    return std::string(info.param.scene) + (info.param.dark ? "_dark_" : "_light_") +
           std::string(tess::LanguageCode(info.param.language));
}

// Every screen with texts of its own, in both woods and both languages.
std::vector<SceneCase> AllCases() {
    std::vector<SceneCase> out;
    for (const char* scene : {"home", "play", "stats", "leaderboard", "achievements", "save",
                              "slots", "saving", "toast", "end"})
        for (bool dark : {false, true})
            for (tess::Language language : tess::kLanguages)
                out.push_back({scene, dark, language});
    return out;
}

INSTANTIATE_TEST_SUITE_P(BothWoods, PanelTexts, ::testing::ValuesIn(AllCases()), CaseName);

// --- the lettering burnt into the boards, on the shipped sprites -------------------------------

using tess::test::LoadSprite;
using tess::test::Sprite;

// A line of lettering: the box it was fitted to, pixels from the sprite's top-left.
struct Lettering {
    const char* sprite;
    const char* text;
    float cx, cy, w, h;
};

// Split at the luminance that best separates two classes (Otsu): the lettering and the wood.
// The wood is the class the box's rim falls in.
void SplitInkFromWood(const std::vector<double>& lum, const std::vector<double>& rim,
                      std::vector<double>& ink, std::vector<double>& wood) {
    double best = -1, cut = 0.5;
    std::vector<double> sorted = lum;
    std::sort(sorted.begin(), sorted.end());
    const double total = static_cast<double>(sorted.size());
    double sum_all = 0;
    for (double v : sorted)
        sum_all += v;
    double sum_low = 0;
    for (std::size_t i = 0; i + 1 < sorted.size(); ++i) {
        sum_low += sorted[i];
        const double n0 = static_cast<double>(i + 1), n1 = total - n0;
        const double between = n0 * n1 * std::pow(sum_low / n0 - (sum_all - sum_low) / n1, 2);
        if (between > best) {
            best = between;
            cut = (sorted[i] + sorted[i + 1]) / 2;
        }
    }
    const bool wood_light = Quantile(rim, 0.5) > cut;
    for (double v : lum)
        ((v > cut) == wood_light ? wood : ink).push_back(v);
}

// The strokes' core (the quarter of the lettering's pixels deepest in colour: a split at one
// luminance also takes in the strokes' soft edges and the scorch round them) against the wood's
// middle.
double LetteringContrast(const std::vector<double>& ink, const std::vector<double>& wood) {
    const bool light_ink = Quantile(ink, 0.5) > Quantile(wood, 0.5);
    return Ratio(Quantile(ink, light_ink ? 0.75 : 0.25), Quantile(wood, 0.5));
}

class BurntLettering : public ::testing::TestWithParam<const char*> {
  protected:
    static void SetUpTestSuite() {
        ASSERT_NE(IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG, 0) << IMG_GetError();
    }
};

// The popups' titles and lines, as the art generator fits them. Boxes are trimmed to the
// lettering's own lines so little of the scorched halo around them falls inside.
constexpr Lettering kLettering[] = {
    {"pop_rateus", "Rate us?", 280, 92, 330, 84},
    {"pop_rateus", "Enjoying Tessaroo?", 280, 168, 380, 42},
    {"pop_rateus", "Give it five stars!", 280, 216, 360, 40},
    {"pop_quit", "Quit the game?", 280, 112, 420, 84},
    {"pop_quit", "See you soon!", 280, 186, 240, 38},
    {"pop_gamesave", "Cloud save", 306, 88, 300, 76},
    {"pop_gamesave", "Best score", 280, 162, 190, 38},
    {"pop_stats", "Statistics", 326, 86, 300, 76},
    {"pop_stats", "Games played", 160, 176, 236, 34},
    {"pop_stats", "Average score", 160, 228, 236, 34},
    {"pop_stats", "Best score", 160, 280, 236, 34},
    {"pop_stats", "Total score", 160, 332, 236, 34},
    {"pop_stats", "Longest game", 160, 384, 236, 34},
    {"pop_stats", "Lines cleared", 160, 436, 236, 34},
    {"pop_stats", "Most at once", 160, 488, 236, 34},
    {"pop_stats", "Last 20 games", 300, 628, 260, 38},
    {"pop_leaderboard", "Best score", 328, 86, 330, 76},
    {"pop_achievements", "Achievements", 328, 86, 330, 76},
};

TEST_P(BurntLettering, EveryPopupsLetteringReadsOnItsWood) {
    const std::string wood = GetParam();
    std::string loaded;
    Sprite s;
    for (const Lettering& l : kLettering) {
        if (loaded != l.sprite) {
            s = LoadSprite(l.sprite + wood);
            loaded = l.sprite;
        }
        if (s.w == 0) continue;
        std::vector<double> lum, rim;
        const int x0 = static_cast<int>(l.cx - l.w / 2), x1 = static_cast<int>(l.cx + l.w / 2);
        const int y0 = static_cast<int>(l.cy - l.h / 2), y1 = static_cast<int>(l.cy + l.h / 2);
        for (int y = std::max(0, y0); y < std::min(s.h, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(s.w, x1); ++x) {
                const std::uint8_t* p = &s.rgba[(static_cast<std::size_t>(y) * s.w + x) * 4];
                if (p[3] < 250) continue;
                lum.push_back(Luminance(p));
                if (x == x0 || x == x1 - 1 || y == y0 || y == y1 - 1) rim.push_back(lum.back());
            }
        std::vector<double> ink, ground;
        SplitInkFromWood(lum, rim, ink, ground);
        const double c = LetteringContrast(ink, ground);
        if (std::getenv("TESS_PRINT_CONTRAST"))
            std::printf("%-22s %-22s %6.2f\n", (l.sprite + wood).c_str(), l.text, c);
        EXPECT_GE(c, kMinContrast) << l.sprite << wood << ": " << l.text;
    }
}

// Each wood, and each language the boards are lettered in.
INSTANTIATE_TEST_SUITE_P(BothWoods, BurntLettering,
                         ::testing::Values("", "_dark", ".ko", "_dark.ko"), [](const auto& info) {
                             std::string name =
                                 std::string(info.param).empty() ? "light_en" : info.param;
                             if (name == "_dark") name = "dark_en";
                             if (name == ".ko") name = "light_ko";
                             if (name == "_dark.ko") name = "dark_ko";
                             return name;
                         });

}  // namespace
