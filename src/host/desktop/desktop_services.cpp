#include "host/desktop/desktop_services.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "engine/engine.h"
#include "engine/log.h"

namespace eng {

namespace {
constexpr int kScreenOrder = 29000;  // over the game, under toasts
constexpr float kPanelWidth = 660;
constexpr float kTop = 150;  // from the panel's top edge to its first row
constexpr float kBannerMargin = 12;
const Color kInk{0.29f, 0.17f, 0.08f, 1};
const Color kDimInk{0.29f, 0.17f, 0.08f, 0.38f};
const Color kHighlight{1.0f, 0.86f, 0.45f, 0.55f};

// The banner fills the free strip along the top, a margin each side, at most a toast's height.
ToastStyle BannerStyle(const ServiceCatalog& catalog) {
    const ToastStyle toast;
    const float height = std::clamp(catalog.banner_strip - 2 * kBannerMargin, 40.0f, toast.height);
    return ToastStyle{.fonts = catalog.fonts,
                      .edge = 0,
                      .gap = kBannerMargin,
                      .top = true,
                      .height = height,
                      .text_size = toast.text_size * height / toast.height,
                      .draw_order = kScreenOrder + 500,
                      .name = "ServiceUnlockBanner"};
}

Routine after(float seconds, std::function<void()> fn) {
    co_await wait(seconds);
    fn();
}
}  // namespace

std::string system_user_name() {
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* found = nullptr;
    if (getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found &&
        found->pw_name && *found->pw_name)
        return found->pw_name;
    if (const char* u = std::getenv("USER"); u && *u) return u;
    return "Player";
}

DesktopGameServices::DesktopGameServices(Engine& engine, PlayerProfile& profile,
                                         ServiceCatalog catalog, DesktopServicesOptions options)
    : engine_(engine),
      profile_(profile),
      catalog_(std::move(catalog)),
      options_(std::move(options)),
      banner_(engine, BannerStyle(catalog_)) {}

// The screen's nodes belong to the scene, which the engine takes down before its clients; only
// the claim on the back key is given back here.
DesktopGameServices::~DesktopGameServices() {
    if (back_claim_) engine_.input().release_back(back_claim_);
}

void DesktopGameServices::activate() {
    if (activated_) return;  // the game and the cloud save each make it the default
    activated_ = true;
    log_info("Game services: the desktop's local profile");
}

std::int64_t DesktopGameServices::now() const {
    if (options_.clock) return options_.clock();
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void DesktopGameServices::authenticate(std::function<void(bool)> done) {
    // A round trip's worth of waiting, then the answer arrives through the queue.
    engine_.routines().start(
        nullptr, "DesktopSignIn",
        after(options_.sign_in_delay, life_.guard([this, done = std::move(done)]() mutable {
            engine_.post(life_.guard([this, done = std::move(done)] {
                user_ = options_.system_user ? options_.system_user() : system_user_name();
                log_info("Game services: signed in as " + user_);
                if (done) done(true);
            }));
        })));
}

const ServiceCatalog::Achievement* DesktopGameServices::find(std::string_view id) const {
    for (const auto& a : catalog_.achievements)
        if (a.id == id) return &a;
    return nullptr;
}

void DesktopGameServices::report_score(std::int64_t score, std::string_view leaderboard,
                                       std::function<void(bool)> done) {
    bool ok = leaderboard == catalog_.leaderboard_id && valid_profile_score(score);
    if (ok)
        profile_.add_score(leaderboard, {score, now()});
    else
        log_warning("Game services: score " + std::to_string(score) + " for unknown leaderboard '" +
                    std::string(leaderboard.substr(0, 64)) + "' not kept");
    if (done) engine_.post(life_.guard([done = std::move(done), ok] { done(ok); }));
}

void DesktopGameServices::report_progress(std::string_view achievement, double percent) {
    const ServiceCatalog::Achievement* a = find(achievement);
    if (!a) {
        log_warning("Game services: unknown achievement '" +
                    std::string(achievement.substr(0, 64)) + "'");
        return;
    }
    if (!(percent >= 100.0)) return;  // the achievements here are all-or-nothing
    if (profile_.unlock(a->id, now()))
        banner_.show(fill_in(catalog_.texts.unlocked_banner, {a->name}));
}

Node& DesktopGameServices::add_text(Node& parent, std::string text, float size, Vec2 at, Vec2 box,
                                    Color color, TextAlign align) {
    Node& t = parent.add_child("Text");
    t.anchor = {0, 1};
    t.pivot = {0, 0.5f};
    t.anchored_position = {at.x, at.y, 0};
    t.size = box;
    const FontId font = font_for(catalog_.fonts, text);
    t.text = TextPart{
        .text = std::move(text), .font_size = size, .color = color, .font = font, .align = align};
    return t;
}

Node& DesktopGameServices::open_screen(const std::string& title, float height) {
    close_screen();
    Node& s = engine_.scene().create("ServiceScreen");
    s.anchor = {0.5f, 0.5f};
    s.size = {2400, 2400};  // past every edge: presses stop here, not on the game
    s.sorting = SortOverride{.enabled = true, .order = kScreenOrder};
    s.image = ImagePart{.color = {0, 0, 0, 0.6f}};

    Node& panel = s.add_child("Panel");
    panel.size = {kPanelWidth, height};
    panel.image = ImagePart{.sprite = engine_.sprites().id("pop_panel")};
    // A taller panel has a thicker frame: the title moves down with it.
    add_text(panel, title, 52, {0, -std::max(70.0f, 0.088f * height)}, {kPanelWidth, 80}, kInk,
             TextAlign::center);

    Node& close = panel.add_child("btn_close");
    close.anchor = {1, 1};
    close.size = {96, 96};
    close.anchored_position = {-34, -34, 0};
    close.image = ImagePart{.sprite = engine_.sprites().id("btn_close")};
    close.button = ButtonPart{.on_click = life_.guard([this] { close_screen(); })};

    screen_ = s.ref();
    // Released when the screen closes, and at the latest with this client.
    back_claim_ = engine_.input().claim_back([this] {
        close_screen();
        return true;
    });
    return panel;
}

void DesktopGameServices::close_screen() {
    if (back_claim_) engine_.input().release_back(back_claim_);
    back_claim_ = 0;
    if (Node* s = screen_.get()) s->destroy();
    screen_ = {};
}

Node& DesktopGameServices::add_row(Node& panel, float y, float height) {
    Node& row = panel.add_child("Row");
    row.anchor = {0.5f, 1};
    row.pivot = {0.5f, 1};
    row.size = {kPanelWidth - 90, height};
    row.anchored_position = {0, -y, 0};
    return row;
}

void DesktopGameServices::show_leaderboard() {
    const std::vector<PostedScore> best =
        profile_.best_scores(catalog_.leaderboard_id, options_.leaderboard_rows);
    const float rowH = 62;
    const float height =
        kTop + rowH * static_cast<float>(std::max<std::size_t>(best.size(), 1)) + 150;
    Node& panel = open_screen(catalog_.leaderboard_title, std::max(height, 420.0f));
    const std::string who = user_.empty() ? catalog_.texts.player : user_;
    add_text(panel, who, 30, {60, -128}, {kPanelWidth - 120, 40}, kDimInk, TextAlign::center);
    if (best.empty()) {
        Node& row = add_row(panel, kTop + 40, rowH);
        add_text(row, catalog_.texts.no_scores, 34, {0, -rowH / 2}, {row.size.x, rowH}, kDimInk,
                 TextAlign::center);
        return;
    }
    for (std::size_t i = 0; i < best.size(); ++i) {
        Node& row = add_row(panel, kTop + 30 + rowH * static_cast<float>(i), rowH);
        if (i == 0) row.image = ImagePart{.color = kHighlight, .raycast_target = false};
        const float w = row.size.x;
        add_text(row, std::to_string(i + 1), 34, {16, -rowH / 2}, {70, rowH}, kInk,
                 TextAlign::left);
        add_text(row, std::to_string(best[i].score), 36, {90, -rowH / 2}, {220, rowH}, kInk,
                 TextAlign::right);
        add_text(row, profile_date(best[i].when), 30, {w - 236, -rowH / 2}, {220, rowH}, kInk,
                 TextAlign::right);
    }
}

void DesktopGameServices::show_achievements() {
    const std::vector<UnlockedAchievement> unlocked = profile_.unlocked();
    const float rowH = 47;
    const float n = static_cast<float>(catalog_.achievements.size());
    Node& panel = open_screen(catalog_.texts.achievements_title, kTop + 40 + rowH * n + 160);
    std::size_t count = 0;
    for (std::size_t i = 0; i < catalog_.achievements.size(); ++i) {
        const auto& a = catalog_.achievements[i];
        const UnlockedAchievement* u = nullptr;
        for (const auto& x : unlocked)
            if (x.id == a.id) u = &x;
        count += u ? 1 : 0;
        Node& row = add_row(panel, kTop + 40 + rowH * static_cast<float>(i), rowH);
        const Color ink = u ? kInk : kDimInk;
        add_text(row, u ? "\u2713" : "\u2022", 30, {8, -rowH / 2}, {40, rowH}, ink,
                 TextAlign::center);
        add_text(row, a.name, 32, {56, -rowH / 2}, {330, rowH}, ink, TextAlign::left);
        add_text(row, u ? profile_date(u->when) : catalog_.texts.locked, 28,
                 {row.size.x - 206, -rowH / 2}, {200, rowH}, ink, TextAlign::right);
    }
    add_text(panel,
             fill_in(catalog_.texts.unlocked_count,
                     {std::to_string(count), std::to_string(catalog_.achievements.size())}),
             28, {60, -158}, {kPanelWidth - 120, 40}, kDimInk, TextAlign::center);
}

}  // namespace eng
