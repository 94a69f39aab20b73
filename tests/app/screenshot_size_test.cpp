// --screenshot --size: the picture is the whole window, letterbox included, and the letterbox
// holds the background's wood running on past the game's 9:16 rectangle, never a panel the
// flow parks beyond the canvas.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "host/picture/lib_picture_codec.h"
#include "program_run.h"
#include "sqlite/test_dir.h"

namespace {

struct Picture {
    int w = 0, h = 0;
    std::vector<std::uint8_t> rgba;
    const std::uint8_t* at(int x, int y) const {
        return &rgba[(static_cast<std::size_t>(y) * w + x) * 4];
    }
};

std::optional<Picture> Read(const std::string& path) {
    const std::string bytes = test::read_bytes(path);
    std::string error;
    auto img = eng::LibPictureCodec().decode(
        {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, {4096, 4096}, error);
    if (!img) return std::nullopt;
    return Picture{img->width, img->height, std::move(img->rgba)};
}

// Channel c of the picture at (x, y) in its pixels, bilinear, edges clamped.
float Sample(const Picture& p, float x, float y, int c) {
    x = std::clamp(x - 0.5f, 0.0f, static_cast<float>(p.w - 1));
    y = std::clamp(y - 0.5f, 0.0f, static_cast<float>(p.h - 1));
    const int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
    const int x1 = std::min(x0 + 1, p.w - 1), y1 = std::min(y0 + 1, p.h - 1);
    const float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
    const float top = p.at(x0, y0)[c] * (1 - fx) + p.at(x1, y0)[c] * fx;
    const float bottom = p.at(x0, y1)[c] * (1 - fx) + p.at(x1, y1)[c] * fx;
    return top * (1 - fy) + bottom * fy;
}

// t folded into [0, side] as copies laid edge to edge, every other one mirrored.
float Fold(float t, float side) {
    float m = std::fmod(t, 2 * side);
    if (m < 0) m += 2 * side;
    return m > side ? 2 * side - m : m;
}

struct Rect {
    int x, y, w, h;
    bool holds(int px, int py) const { return px >= x && py >= y && px < x + w && py < y + h; }
};

// The largest centred 9:16 rectangle: the game's own shape.
Rect GameRect(int w, int h) {
    if (w * 16 > h * 9) {
        const int gw = static_cast<int>(std::lround(h * 9.0 / 16.0));
        return {(w - gw) / 2, 0, gw, h};
    }
    const int gh = static_cast<int>(std::lround(w * 16.0 / 9.0));
    return {0, (h - gh) / 2, w, gh};
}

// The worst 8 x 8 block of the letterbox: the mean difference, per channel, from the background
// picture laid past the game's rectangle. The background is 720 x 1560 canvas units about the
// canvas centre (its picture stretched to that), and copies of it run on mirrored at its edges.
// -1 when the window has no letterbox.
double WorstLetterboxBlock(const Picture& shot, const Picture& wood, std::string& where) {
    const Rect game = GameRect(shot.w, shot.h);
    const float px_per_unit = static_cast<float>(game.w) / 720.0f;
    const float centre_y = static_cast<float>(game.y) + static_cast<float>(game.h) / 2;
    double worst = -1;
    for (int by = 0; by < shot.h; by += 8)
        for (int bx = 0; bx < shot.w; bx += 8) {
            double diff = 0;
            int n = 0;
            for (int y = by; y < std::min(by + 8, shot.h); ++y)
                for (int x = bx; x < std::min(bx + 8, shot.w); ++x) {
                    if (game.holds(x, y)) continue;
                    const float u =
                        Fold((static_cast<float>(x) + 0.5f - game.x) / px_per_unit, 720);
                    const float v =
                        Fold((static_cast<float>(y) + 0.5f - centre_y) / px_per_unit + 780, 1560);
                    for (int c = 0; c < 3; ++c)
                        diff += std::abs(shot.at(x, y)[c] - Sample(wood, u * wood.w / 720.0f,
                                                                   v * wood.h / 1560.0f, c));
                    n += 3;
                }
            if (n == 0) continue;
            if (diff / n > worst) {
                worst = diff / n;
                where = std::to_string(bx) + "," + std::to_string(by);
            }
        }
    return worst;
}

struct Shot {
    std::string scene, size, theme;
};

TEST(ScreenshotSize, TheLetterboxShowsTheWoodAtEveryShape) {
    test::TestDir dir;
    const std::optional<Picture> light = Read(TESS_ASSET_DIR "/sprites/background.png");
    const std::optional<Picture> dark = Read(TESS_ASSET_DIR "/sprites/background_dark.png");
    ASSERT_TRUE(light && dark);

    std::vector<Shot> shots;
    // Every screen on a tall phone, in the light wood; the usual ones at every other shape.
    for (const char* scene :
         {"home",   "play",  "pause",        "continue", "end",         "newbest",
          "rateus", "quit",  "save",         "saving",   "leaderboard", "achievements",
          "toast",  "stats", "interstitial", "rewarded", "appopen",     "keys",
          "focus",  "cross", "resume"})
        shots.push_back({scene, "1080x2340", "light"});
    for (const char* size : {"1080x1920", "1080x2520", "1200x1600", "1920x1080", "200x150"})
        for (const char* scene : {"home", "play", "pause", "end", "stats"})
            shots.push_back({scene, size, "light"});
    for (const char* scene : {"home", "pause", "quit"})
        shots.push_back({scene, "1080x2520", "dark"});

    auto take = [&](const Shot& s) {
        const std::string file = (dir / (s.scene + "_" + s.size + "_" + s.theme + ".png")).string();
        const test::ProgramRun r = test::RunCommand(
            test::TessarooPath() + " --screenshot '" + file + "' --scene " + s.scene + " --size " +
            s.size + " --theme " + s.theme + " --seed 5 2>&1");
        return std::make_pair(r, file);
    };
    // A few programs at once: each is a second of its own.
    constexpr std::size_t kAtOnce = 4;
    for (std::size_t first = 0; first < shots.size(); first += kAtOnce) {
        std::vector<std::future<std::pair<test::ProgramRun, std::string>>> runs;
        for (std::size_t i = first; i < std::min(first + kAtOnce, shots.size()); ++i)
            runs.push_back(std::async(std::launch::async, take, shots[i]));
        for (std::size_t i = first; i < first + runs.size(); ++i) {
            const Shot& s = shots[i];
            SCOPED_TRACE(s.scene + " at " + s.size + " in the " + s.theme + " wood");
            auto [run, file] = runs[i - first].get();
            ASSERT_EQ(run.exit_code, 0) << run.out;
            const std::optional<Picture> shot = Read(file);
            ASSERT_TRUE(shot);
            const int w = std::atoi(s.size.c_str());
            const int h = std::atoi(s.size.c_str() + s.size.find('x') + 1);
            ASSERT_EQ(shot->w, w);
            ASSERT_EQ(shot->h, h);
            std::string where;
            const double worst =
                WorstLetterboxBlock(*shot, s.theme == "dark" ? *dark : *light, where);
            if (w * 16 == h * 9) {
                EXPECT_EQ(worst, -1) << "a 9:16 window has no letterbox";
            } else {
                EXPECT_GE(worst, 0);
                EXPECT_LT(worst, 12) << "the block at " << where;
            }
        }
    }
}

TEST(ScreenshotSize, TheDefaultIsTheReferenceCanvas) {
    test::TestDir dir;
    const std::string file = (dir / "shot.png").string();
    const test::ProgramRun r =
        test::RunCommand(test::TessarooPath() + " --screenshot '" + file + "' --scene home 2>&1");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    const std::optional<Picture> shot = Read(file);
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->w, 720);
    EXPECT_EQ(shot->h, 1280);
}

}  // namespace
