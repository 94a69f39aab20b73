// What the desktop draws over the game on the system's and the service's behalf: toasts, the
// service's own screens and its unlock banner, on simulated time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/log.h"
#include "host/desktop/desktop_device.h"
#include "host/desktop/desktop_services.h"
#include "host/desktop/overlay_art.h"
#include "host/desktop/toast_shelf.h"
#include "seams/player_profile.h"

namespace eng {
namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr FontId kLatin = 0, kHangul = 1;

// Steps until the added-up time reaches the target, so 0.2 seconds can take 12 or 13 frames
// depending on rounding. Limits are therefore checked with some slack.
void StepSeconds(Engine& engine, double seconds) {
    for (double t = 0; t < seconds; t += kFrame)
        engine.step(kFrame);
}

// What every toast on screen said, frame by frame, without repeats.
struct ToastWatch {
    std::vector<std::string> seen;
    void look(const ToastShelf& shelf) {
        const std::string now = shelf.showing();
        if (!now.empty() && (seen.empty() || seen.back() != now)) seen.push_back(now);
    }
};

TEST(Toasts, TwoInQuickSuccessionShowInTurnEachWithItsTextAndFont) {
    Engine engine;
    ToastShelf shelf(engine, ToastStyle{.fonts = {kLatin, kHangul}});
    shelf.show("Copied to the clipboard");
    shelf.show("네트워크 연결을 확인하세요.");
    // The first toast is up before a single frame has run, and the waiting count leaves it out.
    EXPECT_EQ(shelf.showing(), "Copied to the clipboard");
    EXPECT_EQ(shelf.waiting(), 1u);

    ToastWatch watch;
    std::vector<FontId> fonts;
    float peak = 0;
    double first_gone = -1;
    // Five seconds is enough for two toasts of about two seconds each and for the shelf to come to
    // rest.
    for (double t = 0; t < 5; t += kFrame) {
        engine.step(kFrame);
        watch.look(shelf);
        // The bubble outlives the message it shows, so a node alone does not mean a toast is up;
        // the text is checked as well.
        if (const Node* n = shelf.bubble(); n && !shelf.showing().empty()) {
            peak = std::max(peak, n->group_alpha.value_or(0));
            // Read from the label while its toast is up: the shelf must choose the face again for
            // each message, not once when the bubble is made.
            const FontId f = n->find_child("Text")->text->font;
            if (fonts.empty() || fonts.back() != f) fonts.push_back(f);
        }
        // The time is taken from before the frame just stepped, so it can be a frame out; the
        // tolerance of 0.05 below allows three.
        if (first_gone < 0 && shelf.showing() != "Copied to the clipboard") first_gone = t;
    }
    EXPECT_EQ(watch.seen,
              (std::vector<std::string>{"Copied to the clipboard", "네트워크 연결을 확인하세요."}));
    EXPECT_EQ(fonts, (std::vector<FontId>{kLatin, kHangul}));
    EXPECT_FLOAT_EQ(peak, 1.0f);
    // The phone's short toast: about two seconds each.
    EXPECT_NEAR(first_gone, ToastShelf::kFadeIn + ToastShelf::kHold + ToastShelf::kFadeOut, 0.05);
    EXPECT_EQ(shelf.showing(), "");
    // The node stays in the scene and is merely switched off, so the pointer remains valid after
    // the last toast.
    EXPECT_FALSE(shelf.bubble()->active_self());
    EXPECT_FALSE(engine.animating()) << "nothing left to draw once the last toast is gone";
}

TEST(Toasts, FadeInAndOutAboveTheBannerStripAndCatchNoPresses) {
    Engine engine;
    ToastShelf shelf(engine);
    shelf.show("hello");
    engine.step(kFrame);
    const Node& n = *shelf.bubble();
    // After a single frame the fade has started but not finished, so the alpha lies strictly
    // between 0 and 1. This fails if the toast appears at full strength.
    const float early = n.group_alpha.value_or(0);
    EXPECT_GT(early, 0.0f);
    EXPECT_LT(early, 1.0f);
    StepSeconds(engine, 1.0);
    EXPECT_FLOAT_EQ(n.group_alpha.value_or(0), 1.0f);
    // About 1.82 seconds after the toast began the hold is over, yet the toast has not gone, so
    // the alpha must already be falling.
    StepSeconds(engine, 0.8);
    EXPECT_LT(n.group_alpha.value_or(0), 1.0f) << "fading out";
    // Its lower edge clears the bottom 100 units, in canvas units from the screen's bottom.
    const float bottom_edge =
        n.anchored_position.y - n.pivot.y * n.size.y;  // anchored at the bottom edge
    EXPECT_GE(bottom_edge, 100.0f);
    // A toast lies over live buttons, so it must let presses through to them.
    EXPECT_FALSE(n.image->raycast_target);
    EXPECT_TRUE(n.sorting->enabled);
}

// The outline as the bubble's smooth edge defines it, pixel by pixel.
TEST(OverlayArt, ARoundedRectangleIsWhiteWithTheOutlinesAlphaAtEveryPixel) {
    struct Case {
        int w, h, radius;
    };
    // The shapes include a pill whose radius is half its height, odd sizes, a radius far too large
    // and one of zero. For 9 by 9 with radius 40, the limit is 4, from the whole-number half of 9.
    for (const Case c : {Case{300, 56, 28}, Case{440, 56, 16}, Case{7, 5, 2}, Case{9, 9, 40},
                         Case{12, 30, 6}, Case{5, 4, 0}}) {
        const eng::Image img = eng::rounded_rect(c.w, c.h, c.radius);
        ASSERT_EQ(img.width, c.w);
        ASSERT_EQ(img.height, c.h);
        ASSERT_EQ(img.rgba.size(), static_cast<std::size_t>(c.w) * c.h * 4);
        // Held to half the shorter side, which also keeps the clamps below valid: their lower
        // bound r must not exceed w - r or h - r.
        const float r = static_cast<float>(std::clamp(c.radius, 0, std::min(c.w, c.h) / 2));
        int wrong = 0;
        for (int y = 0; y < c.h; ++y) {
            for (int x = 0; x < c.w; ++x) {
                const float px = x + 0.5f, py = y + 0.5f;
                // The nearest point of the rectangle left after taking r off each side. Along a
                // straight edge one coordinate is unchanged, so the distance below is square to
                // the edge; near a corner both differ and it is measured from the arc's centre.
                const float cx = std::clamp(px, r, c.w - r), cy = std::clamp(py, r, c.h - r);
                // Signed distance to the outline: negative inside, positive outside, zero on it.
                const float d = std::hypot(px - cx, py - cy) - r;
                // The edge fades over one pixel. In the 7 by 5 shape with radius 2, the corner
                // pixel at (0.5, 0.5) is 2.121 from the centre (2, 2), so d is 0.121 and the alpha
                // is 97. With radius zero the formula would give d = 0 and half alpha everywhere,
                // hence the separate case.
                const auto want = static_cast<std::uint8_t>(
                    r == 0 ? 255 : std::lround(std::clamp(0.5f - d, 0.0f, 1.0f) * 255));
                const std::uint8_t* p = &img.rgba[(static_cast<std::size_t>(y) * c.w + x) * 4];
                // The colour must be white even where the alpha is 0. Mismatches are counted, so a
                // bad shape reports one failure instead of one for each pixel.
                wrong += p[0] != 255 || p[1] != 255 || p[2] != 255 || p[3] != want;
            }
        }
        EXPECT_EQ(wrong, 0) << c.w << "x" << c.h << " radius " << c.radius;
    }
}

TEST(OverlayArt, HangulIsFoundInWhateverBytesItSitsAmong) {
    EXPECT_TRUE(has_hangul("Score 점수"));
    EXPECT_TRUE(has_hangul("\xE3\x84\xB1"));  // a compatibility jamo
    EXPECT_FALSE(has_hangul("Unconnected to the network."));
    // Japanese uses three-byte UTF-8 as Hangul does, so the length of a character is not enough to
    // tell them apart.
    EXPECT_FALSE(has_hangul("日本語"));
    EXPECT_FALSE(has_hangul("\xEA\xB0"));  // a cut-off syllable
    // The explicit length keeps the zero byte inside the string; without it the text would stop
    // there. The last byte begins a two-byte character that is missing its end, so the scan must
    // not read past the string.
    EXPECT_FALSE(has_hangul(std::string("\xFF\x00\xC3", 3)));
    // Both texts have three characters at the same size, so a plain character count would make
    // them equal.
    EXPECT_GT(estimate_text_width("가나다", 30), estimate_text_width("abc", 30));
}

TEST(DesktopDevice, AShareGoesToTheClipboardAndAToastSaysSo) {
    MainThreadQueue queue;
    DesktopDeviceActions device(queue);
    std::vector<std::string> copied, toasts;
    bool clipboard_works = true;
    // Stands in for the clipboard: the return value tells the device whether the copy worked, and
    // clipboard_works switches it to failing for the second half.
    device.on_copy = [&](const std::string& text) {
        if (clipboard_works) copied.push_back(text);
        return clipboard_works;
    };
    device.on_toast = [&](std::string_view m) { toasts.emplace_back(m); };
    device.share_text({.subject = "", .title = "", .text = "Tessaroo \r\n\r\nhttps://x/y"});
    // The carriage returns, line feeds and the space before them must come through unchanged.
    EXPECT_EQ(copied, std::vector<std::string>{"Tessaroo \r\n\r\nhttps://x/y"});
    EXPECT_EQ(toasts, std::vector<std::string>{kCopiedToast});

    LogCapture log;
    clipboard_works = false;
    device.share_text({.subject = "", .title = "", .text = "again"});
    EXPECT_EQ(toasts.size(), 1u) << "no toast claims a copy that did not happen";
    EXPECT_TRUE(log.has_warning("clipboard"));
}

TEST(DesktopDevice, OfflineIsNeverReachable) {
    MainThreadQueue queue;
    const RouteFiles none{.ipv4 = "", .ipv6 = "", .interfaces = ""};  // unreadable: reachable
    LogCapture quiet;
    // Both devices see the same empty table paths, which count as reachable, so the offline flag
    // alone accounts for the different answers.
    DesktopDeviceActions online(queue, {.routes = none});
    DesktopDeviceActions offline(queue, {.routes = none, .offline = true});
    EXPECT_EQ(online.network_reachability(), Reachability::local_network);
    EXPECT_EQ(offline.network_reachability(), Reachability::not_reachable);

    struct Case {
        const char* value;
        bool offline;
    };
    // The words are matched without regard to case, but spaces are not trimmed: "1 " does not
    // count as "1". Null stands for a variable that is not set.
    for (const Case c :
         {Case{nullptr, false}, Case{"", false}, Case{"0", false}, Case{"1", true},
          Case{"TRUE", true}, Case{"yes", true}, Case{"no", false}, Case{"1 ", false}})
        EXPECT_EQ(offline_wanted(c.value), c.offline) << (c.value ? c.value : "(unset)");
}

// The service's stand-in over an in-memory profile, on a fixed clock.
class DesktopServicesTest : public ::testing::Test {
  protected:
    static constexpr std::int64_t kNow = 1797465600;
    // Built anew on each call, so tests take their expected sprites, colours and measures from the
    // same place as the services. The achievements board has two rows for three achievements,
    // which forces the closing-up tested below.
    static ServiceCatalog Catalog() {
        return {.leaderboard_id = "BOARD",
                .leaderboard_title = "Best score",
                .achievements = {{"FIRST", "First move"},
                                 {"P100", "100 points"},
                                 {"P200", "200 points"}},
                .fonts = {kLatin, kHangul},
                .look = {.leaderboard = {.sprite = "board_of_scores"},
                         .achievements = {.sprite = "board_of_achievements", .rows = 2},
                         .locked_mark = "locked",
                         .unlocked_mark = "won"}};
    }

    // Collects texts depth first, a node before its children, so a row's columns come out in the
    // order of its child nodes.
    std::vector<std::string> Texts(const Node& n) {
        std::vector<std::string> out;
        if (n.text) out.push_back(n.text->text);
        for (const auto& c : n.children()) {
            auto more = Texts(*c);
            out.insert(out.end(), more.begin(), more.end());
        }
        return out;
    }
    // Counts direct children of the panel alone and needs an open screen, since screen() is
    // dereferenced without a check.
    std::vector<const Node*> Rows() {
        std::vector<const Node*> rows;
        for (const auto& c : services.screen()->find_child("Panel")->children())
            if (c->name == "Row") rows.push_back(c.get());
        return rows;
    }
    // Goes through the real pointer path: the button's place is turned into screen coordinates,
    // pressed and released, and one step delivers it. A button that is covered or misplaced would
    // therefore not respond.
    void Click(const Node& button) {
        const Vec2 at =
            engine.scene().world_to_screen({button.world_position().x, button.world_position().y});
        engine.input().pointer_down(at);
        engine.input().pointer_up(at);
        engine.step(kFrame);
    }

    // Declared first so that it already captures while the other members are built.
    LogCapture log;
    MemoryPlayerProfile profile;
    Engine engine;
    std::int64_t now = kNow;
    // Declared last because it works with the engine and the profile, and its clock reads now:
    // they must exist before it and outlive it, which the reverse order of destruction ensures.
    DesktopGameServices services{engine, profile, Catalog(),
                                 DesktopServicesOptions{.sign_in_delay = 0.5f,
                                                        .clock = [this] { return now; },
                                                        .system_user = [] { return "tester"; }}};
};

TEST_F(DesktopServicesTest, SignInAnswersAfterARoundTripAsTheSystemsUser) {
    std::vector<bool> answers;
    services.authenticate([&](bool ok) { answers.push_back(ok); });
    EXPECT_TRUE(answers.empty()) << "never inside the call";
    // This stops 0.1 seconds short of the sign-in delay of 0.5, and the next 0.2 seconds carry it
    // past. The name stays empty until the answer is given.
    StepSeconds(engine, 0.4);
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(services.local_user_name(), "");
    StepSeconds(engine, 0.2);
    EXPECT_EQ(answers, std::vector<bool>{true});
    EXPECT_EQ(services.local_user_name(), "tester");
    EXPECT_FALSE(system_user_name().empty());
}

TEST_F(DesktopServicesTest, ScoresAndUnlocksAreKeptWithTheirDatesAndUnknownIdsAreRefused) {
    std::vector<bool> answers;
    services.report_score(250, "BOARD", [&](bool ok) { answers.push_back(ok); });
    // Moves the clock on by a day, so the two scores carry different dates and a date taken
    // anywhere but at the report would show.
    now += 86400;
    // A report without a callback must still be stored, as the second score found below shows.
    services.report_score(90, "BOARD", nullptr);
    services.report_score(999, "OTHER", [&](bool ok) { answers.push_back(ok); });
    // The callbacks wait for the next step, even the one for a leaderboard the catalog does not
    // know.
    EXPECT_TRUE(answers.empty());
    engine.step(kFrame);
    EXPECT_EQ(answers, (std::vector<bool>{true, false}));
    const auto best = profile.best_scores("BOARD", 10);
    ASSERT_EQ(best.size(), 2u);
    EXPECT_EQ(best[0].score, 250);
    EXPECT_EQ(best[0].when, kNow);
    EXPECT_EQ(best[1].when, kNow + 86400);
    EXPECT_TRUE(profile.best_scores("OTHER", 10).empty());
    EXPECT_TRUE(log.has_warning("unknown leaderboard 'OTHER'"));

    services.report_progress("NOPE", 100);
    EXPECT_TRUE(log.has_warning("unknown achievement 'NOPE'"));
    // Progress below 100 is not stored as partial progress; the achievement simply stays locked.
    services.report_progress("P100", 50);
    EXPECT_TRUE(profile.unlocked().empty()) << "all or nothing";
    services.report_progress("P100", 100);
    // The repeat comes 60 seconds after the unlock and must neither add an entry nor move the
    // date, which stays at kNow + 86400.
    now += 60;
    services.report_progress("P100", 100);
    ASSERT_EQ(profile.unlocked().size(), 1u);
    EXPECT_EQ(profile.unlocked()[0].id, "P100");
    EXPECT_EQ(profile.unlocked()[0].when, kNow + 86400);
}

TEST_F(DesktopServicesTest, AnUnlockShowsTheBannerAtTheTopOnceAndBriefly) {
    // Both unlocks arrive before a frame has run, so the second banner has to wait its turn behind
    // the first.
    services.report_progress("FIRST", 100);
    services.report_progress("P100", 100);
    services.report_progress("P100", 100);
    ToastWatch watch;
    for (double t = 0; t < 6; t += kFrame) {
        engine.step(kFrame);
        watch.look(services.banner());
    }
    EXPECT_EQ(watch.seen, (std::vector<std::string>{"Achievement unlocked: First move",
                                                    "Achievement unlocked: 100 points"}));
    const Node* banner = services.banner().bubble();
    ASSERT_NE(banner, nullptr);
    EXPECT_FLOAT_EQ(banner->anchor.y, 1.0f) << "at the top of the screen";
    EXPECT_FALSE(banner->active_self());
}

TEST_F(DesktopServicesTest, TheLeaderboardRanksThisProfilesScoresWithTheBestHighlighted) {
    const std::int64_t day = 86400;
    // Added out of order, with two equal scores and a higher one on another board, so the list can
    // be right only if it is sorted and kept to its own leaderboard.
    profile.add_score("BOARD", {300, kNow - 3 * day});
    profile.add_score("BOARD", {1200, kNow - 2 * day});
    profile.add_score("BOARD", {300, kNow - 5 * day});
    profile.add_score("OTHER", {5000, kNow});
    services.show_leaderboard();
    ASSERT_NE(services.screen(), nullptr);
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(Texts(*rows[0]),
              (std::vector<std::string>{"1", "1200", profile_date(kNow - 2 * day)}));
    // Equal scores: the earlier first.
    EXPECT_EQ(Texts(*rows[1]),
              (std::vector<std::string>{"2", "300", profile_date(kNow - 5 * day)}));
    EXPECT_EQ(Texts(*rows[2])[2], profile_date(kNow - 3 * day));
    EXPECT_TRUE(rows[0]->image.has_value()) << "the best glows";
    EXPECT_FALSE(rows[1]->image.has_value());
    EXPECT_NE(rows[0]->child(0)->text->color, rows[1]->child(0)->text->color) << "in gold";
    const Node& panel = *services.screen()->find_child("Panel");
    EXPECT_EQ(panel.image->sprite, engine.sprites().id("board_of_scores"));
    // Each row in its groove of the board, one pitch apart, under the caption that says whose.
    const ServiceBoard& board = Catalog().look.leaderboard;
    // The board measures its rows downwards from the top, while node positions grow upwards, hence
    // the minus signs.
    EXPECT_FLOAT_EQ(rows[0]->anchored_position.y, -board.first_row_y);
    EXPECT_FLOAT_EQ(rows[2]->anchored_position.y, -(board.first_row_y + 2 * board.row_pitch));
    const auto texts = Texts(panel);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Player"), texts.end()) << "before sign-in";
    // This board's picture already carries the title, so drawing it as text would show it twice. A
    // catalog without a picture draws it, as a later test checks.
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "Best score"), texts.end())
        << "the board carries its title";
}

TEST_F(DesktopServicesTest, MoreRowsThanTheBoardHasGroovesCloseUpInsideThem) {
    profile.unlock("FIRST", kNow);
    services.show_achievements();
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 3u);
    const ServiceBoard& board = Catalog().look.achievements;
    // The space the rows may use: from the top of the first groove to the bottom of the last. With
    // two grooves that is one row pitch plus the full height of a groove, and three rows have to
    // share it.
    const float top = board.first_row_y - board.row_half.y;
    const float bottom = top + board.row_pitch * (board.rows - 1) + 2 * board.row_half.y;
    // The outer rows touch the two ends exactly, so the rows spread over the whole space; being
    // lower than a groove, they must have shrunk to fit.
    EXPECT_NEAR(rows[0]->anchored_position.y + rows[0]->size.y / 2, -top, 0.01f);
    EXPECT_NEAR(rows[2]->anchored_position.y - rows[2]->size.y / 2, -bottom, 0.01f);
    EXPECT_LT(rows[0]->size.y, 2 * board.row_half.y);
}

TEST_F(DesktopServicesTest, AchievementsListEveryOneLockedDimmedAndUnlockedWithItsDate) {
    profile.unlock("P100", kNow - 86400);
    services.show_achievements();
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 3u);
    // Relies on the row's child order: the title is child 1, and child 2 holds the date or the
    // word "Locked". value() throws if the node has no text, so a wrong order fails loudly.
    auto label = [&](std::size_t row) { return rows[row]->child(1)->text.value(); };
    auto mark = [&](std::size_t row) { return rows[row]->find_child("Mark")->image->sprite; };
    EXPECT_EQ(label(0).text, "First move");
    EXPECT_EQ(label(1).text, "100 points");
    // Locked in a paler ink, and with a padlock as well: not by colour alone.
    const ServiceScreenLook look = Catalog().look;
    EXPECT_EQ(label(0).color, look.dim_ink);
    EXPECT_EQ(label(1).color, look.ink);
    EXPECT_EQ(mark(0), engine.sprites().id("locked"));
    EXPECT_EQ(mark(1), engine.sprites().id("won"));
    EXPECT_EQ(rows[1]->child(2)->text->text, profile_date(kNow - 86400));
    EXPECT_EQ(rows[2]->child(2)->text->text, "Locked");
    const auto texts = Texts(*services.screen());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "1 of 3 unlocked"), texts.end());
}

TEST_F(DesktopServicesTest, TheBackKeyClosesTheScreenWithoutReachingTheGame) {
    services.show_achievements();
    engine.step(kFrame);
    engine.input().back_key();
    engine.step(kFrame);
    EXPECT_FALSE(engine.input().back_released()) << "the screen took it";
    // The screen is closed by the key but may still be there in the frame that handled it, so one
    // more step is given before it is expected to be gone.
    engine.step(kFrame);
    EXPECT_EQ(services.screen(), nullptr);

    engine.input().back_key();
    engine.step(kFrame);
    EXPECT_TRUE(engine.input().back_released()) << "with the screen gone the game hears it";
}

TEST_F(DesktopServicesTest, TheCloseControlClosesTheScreenAndANewOneReplacesTheOld) {
    services.show_leaderboard();
    services.show_achievements();
    engine.step(kFrame);
    // A replaced screen can stay among the root's children until its destruction is carried out,
    // so those marked for it are left out of the count.
    int screens = 0;
    for (const auto& c : engine.scene().root().children())
        screens += c->name == "ServiceScreen" && !c->destroy_pending();
    EXPECT_EQ(screens, 1);
    const Node* close = services.screen()->find_child("Panel")->find_child("btn_close");
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->image->sprite, engine.sprites().id("btn_close"));
    Click(*close);
    EXPECT_EQ(services.screen(), nullptr);
    engine.input().back_key();
    engine.step(kFrame);
    EXPECT_TRUE(engine.input().back_released()) << "its claim on the back key went with it";
}

// The words are the game's, handed down in its language; each is drawn in the face for its script.
TEST(DesktopServices, TheScreensAndTheBannerSayWhatTheGameHandsDown) {
    LogCapture log;
    MemoryPlayerProfile profile;
    Engine engine;
    // No look is given here, unlike in Catalog(), so the titles have to be drawn as text and can
    // be checked for their words and face.
    ServiceCatalog catalog{
        .leaderboard_id = "BOARD",
        .leaderboard_title = "최고 점수",
        .achievements = {{"FIRST", "첫 수"}, {"P100", "100점"}, {"P200", "200점"}},
        .fonts = {kLatin, kHangul},
        .texts = {.achievements_title = "업적",
                  .player = "플레이어",
                  .no_scores = "아직 점수가 없습니다",
                  .locked = "잠김",
                  .unlocked_count = "{1}개 중 {0}개 달성",
                  .unlocked_banner = "업적 달성: {0}"}};
    DesktopGameServices services{engine, profile, catalog,
                                 DesktopServicesOptions{.clock = [] { return std::int64_t{0}; }}};
    // Walks the tree with a stack, so the texts do not come out in reading order; the checks below
    // therefore ask whether a text is there, not where.
    const auto texts = [](const Node& root) {
        std::vector<std::pair<std::string, FontId>> out;
        std::vector<const Node*> todo{&root};
        while (!todo.empty()) {
            const Node* n = todo.back();
            todo.pop_back();
            if (n->text) out.emplace_back(n->text->text, n->text->font);
            for (const auto& c : n->children())
                todo.push_back(c.get());
        }
        return out;
    };
    // The text and its face must match on the same node, so the right words in the wrong face do
    // not pass.
    const auto has = [](const auto& all, const std::string& text, FontId font) {
        return std::find(all.begin(), all.end(), std::pair{text, font}) != all.end();
    };

    services.show_leaderboard();
    const auto board = texts(*services.screen());
    EXPECT_TRUE(has(board, "최고 점수", kHangul));
    EXPECT_TRUE(has(board, "플레이어", kHangul)) << "nobody signed in yet";
    EXPECT_TRUE(has(board, "아직 점수가 없습니다", kHangul));

    // Reported before the list is opened, so the list must already count this unlock; the banner
    // for it is checked after the step.
    services.report_progress("P100", 100);
    services.show_achievements();
    const auto list = texts(*services.screen());
    EXPECT_TRUE(has(list, "업적", kHangul));
    // The Korean sentence names the total first: {1} takes 3 and {0} takes 1, so the places are
    // filled by number and not from left to right.
    EXPECT_TRUE(has(list, "3개 중 1개 달성", kHangul));
    EXPECT_TRUE(has(list, "잠김", kHangul));
    // A date has no Hangul in it, so it keeps the Latin face even on a Korean screen.
    EXPECT_TRUE(has(list, profile_date(0), kLatin));
    engine.step(kFrame);
    ASSERT_NE(services.banner().bubble(), nullptr);
    EXPECT_EQ(services.banner().showing(), "업적 달성: 100점");
}

TEST(OverlayArt, FillInPutsTheValuesInTheirPlaces) {
    EXPECT_EQ(fill_in("{1}개 중 {0}개 달성", {"1", "3"}), "3개 중 1개 달성");
    // Two values fill places 0 and 1; a place with no value is left as written, and so is a lone
    // brace, so a faulty translation still shows something readable.
    EXPECT_EQ(fill_in("{0} and {2}", {"a", "b"}), "a and {2}");
    EXPECT_EQ(fill_in("{", {}), "{");
}

TEST_F(DesktopServicesTest, TheBannersStillToWinAreMadeAheadAsTheyWillShow) {
    // Already won before activate(), so no banner can come for this one and none is prepared.
    profile.unlock("FIRST", kNow);
    services.activate();
    // Held by reference, so the checks at the end read the scene's list as it stands after the
    // unlock, not a copy made before it.
    const std::vector<ExpectedText>& expected = engine.scene().expected_texts();
    std::vector<std::string> texts;
    for (const ExpectedText& e : expected)
        texts.push_back(e.text.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"Achievement unlocked: 100 points",
                                               "Achievement unlocked: 200 points"}));

    services.report_progress("P100", 100);
    engine.step(kFrame);
    const Node* label = services.banner().bubble()->find_child("Text");
    ASSERT_TRUE(label && label->text);
    ASSERT_FALSE(expected.empty());
    // What the renderer made ahead is what the banner draws: same text, face, size and box.
    const ExpectedText& e = expected.front();
    EXPECT_EQ(e.text.text, label->text->text);
    EXPECT_EQ(e.text.font, label->text->font);
    EXPECT_EQ(e.text.font_size, label->text->font_size);
    EXPECT_EQ(e.text.align, label->text->align);
    // The width of the box matters along with the text, since it decides where lines break; a text
    // made ahead for another width would not match the banner.
    EXPECT_EQ(e.box_width, label->rect_max().x - label->rect_min().x);
}

}  // namespace
}  // namespace eng
