/*
 * Plays the part of the game services from local data: scores and achievements are checked against
 * the catalog, kept in the PlayerProfile and shown on two screens and a banner. The show methods
 * read the profile, let open_screen build the board, then fill it through add_row, add_caption and
 * add_text. At most one screen is up, tracked by screen_ and back_claim_. Answers to a done
 * callback go through the engine's queue, not straight from the call. Until authenticate has
 * answered, user_ is empty and the leaderboard shows the catalog's word for a player.
 */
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
constexpr float kBannerMargin = 12;

// The banner fills the free strip along the top, a margin each side, at most a toast's height.
ToastStyle BannerStyle(const ServiceCatalog& catalog) {
    const ToastStyle toast;
    // The default strip of 124 leaves 100 after both margins; a strip of 50 would leave 26 and is
    // raised to 40. The text size is scaled by the same ratio as the height, so it keeps its
    // proportion to the banner.
    const float height = std::clamp(catalog.banner_strip - 2 * kBannerMargin, 40.0f, toast.height);
    // The draw order comes to 29500, above the 29000 of a service screen, so an unlock shows even
    // while one is open.
    return ToastStyle{.fonts = catalog.fonts,
                      .edge = 0,
                      .gap = kBannerMargin,
                      .top = true,
                      .height = height,
                      .text_size = toast.text_size * height / toast.height,
                      .draw_order = kScreenOrder + 500,
                      .name = "ServiceUnlockBanner"};
}

// Both parameters are taken by value: the coroutine keeps its own copies across the wait, where a
// reference to the caller's temporary would dangle.
Routine after(float seconds, std::function<void()> fn) {
    co_await wait(seconds);
    fn();
}
}  // namespace

std::string system_user_name() {
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* found = nullptr;
    // getpwuid_r returns 0 with found left null when the user has no entry, so both are checked.
    // pw_name points into buf; the returned string copies it before buf goes.
    if (getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found &&
        found->pw_name && *found->pw_name)
        return found->pw_name;
    // A USER that is set but empty counts as missing.
    if (const char* u = std::getenv("USER"); u && *u) return u;
    return "Player";
}

// banner_ is built from the catalog_ member, since the parameter has been moved from by then. This
// relies on catalog_ being declared before banner_ in the class.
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
    // The banner of each achievement still to win is made ahead, so the move that wins one
    // has no text to make.
    const std::vector<UnlockedAchievement> won = profile_.unlocked();
    // The text made here must match the one report_progress shows, so both fill the same template
    // with the same name. An achievement already in the profile is left out.
    for (const ServiceCatalog::Achievement& a : catalog_.achievements)
        if (std::none_of(won.begin(), won.end(),
                         [&](const UnlockedAchievement& u) { return u.id == a.id; }))
            banner_.expect(fill_in(catalog_.texts.unlocked_banner, {a.name}));
}

std::int64_t DesktopGameServices::now() const {
    if (options_.clock) return options_.clock();
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The answer takes two steps: a routine waits out sign_in_delay, then posts the closure that sets
// user_ and calls done. Each step has its own guard from life_, because this object could go away
// during the wait or while the post is queued. The answer is true whatever name is found.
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

// The pointer leads into catalog_, which no method changes after construction. With a repeated id
// the first entry wins; an unknown id gives null.
const ServiceCatalog::Achievement* DesktopGameServices::find(std::string_view id) const {
    for (const auto& a : catalog_.achievements)
        if (a.id == id) return &a;
    return nullptr;
}

void DesktopGameServices::report_score(std::int64_t score, std::string_view leaderboard,
                                       std::function<void(bool)> done) {
    // The score must pass both tests: the catalog's single leaderboard id and valid_profile_score.
    // A refused score leaves the profile untouched, and done hears false.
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
    // Written as a negation so that a NaN is turned away too; 99.9 leaves no trace in the profile.
    if (!(percent >= 100.0)) return;  // the achievements here are all-or-nothing
    // The banner follows unlock's answer, so a report that unlock turns down shows nothing.
    if (profile_.unlock(a->id, now()))
        banner_.show(fill_in(catalog_.texts.unlocked_banner, {a->name}));
}

// The box hangs from the parent's top-left corner by the middle of its left edge, so y is negative
// going down. In a row 48 high, y = -24 centres the text on the row.
Node& DesktopGameServices::add_text(Node& parent, std::string text, float size, Vec2 at, Vec2 box,
                                    Color color, TextAlign align) {
    Node& t = parent.add_child("Text");
    t.anchor = {0, 1};
    t.pivot = {0, 0.5f};
    t.anchored_position = {at.x, at.y, 0};
    t.size = box;
    // The font is chosen before the text is moved into the TextPart; afterwards there would be
    // nothing left to choose by.
    const FontId font = font_for(catalog_.fonts, text);
    t.text = TextPart{
        .text = std::move(text), .font_size = size, .color = color, .font = font, .align = align};
    return t;
}

Node& DesktopGameServices::open_screen(const ServiceBoard& board, const std::string& title) {
    // Closing first gives back the earlier claim on the back key; overwriting back_claim_ would
    // lose the only handle to it.
    close_screen();
    Node& s = engine_.scene().create("ServiceScreen");
    s.anchor = {0.5f, 0.5f};
    s.size = {2400, 2400};  // past every edge: presses stop here, not on the game
    s.sorting = SortOverride{.enabled = true, .order = kScreenOrder};
    s.image = ImagePart{.color = {0, 0, 0, 0.6f}};

    Node& panel = s.add_child("Panel");
    panel.size = board.size;
    if (!board.sprite.empty()) {
        panel.image = ImagePart{.sprite = engine_.sprites().id(board.sprite)};
    } else {
        // No board drawn for it: a plain one, with the title as text.
        panel.image = ImagePart{.color = {0.2f, 0.11f, 0.06f, 1}};
        add_text(panel, title, 52, {0, -70}, {board.size.x, 80}, catalog_.look.ink,
                 TextAlign::center);
    }

    Node& close = panel.add_child("btn_close");
    close.anchor = {0, 1};
    close.size = {96, 96};
    // The board measures y downwards and the anchored position upwards, hence the minus.
    close.anchored_position = {board.close.x, -board.close.y, 0};
    close.image = ImagePart{.sprite = engine_.sprites().id(catalog_.look.close_sprite)};
    close.button = ButtonPart{.on_click = life_.guard([this] { close_screen(); })};

    screen_ = s.ref();
    // Released when the screen closes, and at the latest with this client.
    back_claim_ = engine_.input().claim_back([this] {
        close_screen();
        return true;
    });
    return panel;
}

// Does nothing when no screen is up, since a zero claim and an empty reference are both skipped.
// Clearing the claim keeps the destructor from releasing it a second time.
void DesktopGameServices::close_screen() {
    if (back_claim_) engine_.input().release_back(back_claim_);
    back_claim_ = 0;
    if (Node* s = screen_.get()) s->destroy();
    screen_ = {};
}

// Needs i < n. When n exceeds the grooves, pitch and row height shrink by one factor. With the
// default board and n = 20, the grooves span 9 * 60 + 48 = 588 and the rows 19 * 60 + 48 = 1188,
// so the factor is about 0.495, the pitch 29.7 and the height 23.8.
Node& DesktopGameServices::add_row(Node& panel, const ServiceBoard& board, std::size_t i,
                                   std::size_t n) {
    // Closed up, the rows span exactly what the grooves span.
    const auto span = [&](std::size_t rows) {
        return board.row_pitch * static_cast<float>(rows - 1) + 2 * board.row_half.y;
    };
    // At least one groove: rows - 1 is unsigned in span and would wrap at zero.
    const std::size_t grooves = static_cast<std::size_t>(std::max(board.rows, 1));
    const float close_up = n > grooves ? span(grooves) / span(n) : 1.0f;
    const float pitch = board.row_pitch * close_up;
    Node& row = panel.add_child("Row");
    row.anchor = {0, 1};
    row.size = {board.row_half.x * 2, board.row_half.y * 2 * close_up};
    // The first centre moves up by what its half height lost, which keeps the top edge in place.
    // In the example above it goes from 222 to about 209.9, and the edge stays at 198.
    row.anchored_position = {
        board.size.x / 2,
        -(board.first_row_y - board.row_half.y * (1 - close_up) + pitch * static_cast<float>(i)),
        0};
    return row;
}

// The caption groove under the title: who plays, or how many are won.
void DesktopGameServices::add_caption(Node& panel, const ServiceBoard& board, std::string text) {
    // The box is centred on the board: a half width of 200 on a board 600 wide runs from 100 to
    // 500.
    const Vec2 half = board.caption_half;
    add_text(panel, std::move(text), 28, {board.size.x / 2 - half.x, -board.caption_y},
             {half.x * 2, half.y * 2}, catalog_.look.dim_ink, TextAlign::center);
}

void DesktopGameServices::show_leaderboard() {
    const ServiceScreenLook& look = catalog_.look;
    const ServiceBoard& board = look.leaderboard;
    const std::vector<PostedScore> best =
        profile_.best_scores(catalog_.leaderboard_id, options_.leaderboard_rows);
    Node& panel = open_screen(board, catalog_.leaderboard_title);
    add_caption(panel, board, user_.empty() ? catalog_.texts.player : user_);
    // The message takes the place of the first row, drawn as row 0 of 1 and so at full height.
    if (best.empty()) {
        Node& row = add_row(panel, board, 0, 1);
        add_text(row, catalog_.texts.no_scores, 32, {0, -row.size.y / 2}, row.size, look.dim_ink,
                 TextAlign::center);
        return;
    }
    for (std::size_t i = 0; i < best.size(); ++i) {
        Node& row = add_row(panel, board, i, best.size());
        const float w = row.size.x, h = row.size.y;
        // A full row of 48 gets the cap of 34; one closed up to 23.8 gets about 17.
        const float size = std::min(34.0f, h * 0.72f);
        Color ink = look.ink;
        if (i == 0) {
            // The best: a warm glow in its groove, and gold figures.
            row.image = ImagePart{
                .color = look.best_glow,
                .sprite = engine_.sprites().add_pixels(
                    "ServiceBestRow", rounded_rect(static_cast<int>(w), static_cast<int>(h),
                                                   static_cast<int>(h / 3))),
                .raycast_target = false};
            ink = look.best_ink;
        }
        add_text(row, std::to_string(i + 1), size, {22, -h / 2}, {70, h}, ink, TextAlign::left);
        add_text(row, std::to_string(best[i].score), size, {96, -h / 2}, {200, h}, ink,
                 TextAlign::right);
        // The date's box ends 22 short of the row's right edge, the same inset the rank has on the
        // left.
        add_text(row, profile_date(best[i].when), size * 0.88f, {w - 242, -h / 2}, {220, h}, ink,
                 TextAlign::right);
    }
}

void DesktopGameServices::show_achievements() {
    const ServiceScreenLook& look = catalog_.look;
    const ServiceBoard& board = look.achievements;
    const std::vector<UnlockedAchievement> unlocked = profile_.unlocked();
    Node& panel = open_screen(board, catalog_.texts.achievements_title);
    const std::size_t n = catalog_.achievements.size();
    std::size_t count = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const auto& a = catalog_.achievements[i];
        const UnlockedAchievement* u = nullptr;
        for (const auto& x : unlocked)
            if (x.id == a.id) u = &x;
        // Only achievements in the catalog are counted, so an unlocked id the catalog lacks cannot
        // push the count past n.
        count += u ? 1 : 0;
        Node& row = add_row(panel, board, i, n);
        const float w = row.size.x, h = row.size.y;
        const float size = std::min(28.0f, h * 0.78f);
        const Color ink = u ? look.ink : look.dim_ink;
        // Won or still locked: said by a mark as well as by the ink.
        Node& mark = row.add_child("Mark");
        mark.anchor = {0, 0.5f};
        mark.size = {h * 0.86f, h * 0.86f};
        // With a row 48 high the mark runs from 12 to about 53, and the name starts at 68.
        mark.anchored_position = {12 + h * 0.43f, 0, 0};
        const std::string& sprite = u ? look.unlocked_mark : look.locked_mark;
        // Without a sprite the mark is fully transparent, and the name keeps its indent either
        // way.
        mark.image =
            ImagePart{.color = sprite.empty() ? Color{0, 0, 0, 0} : Color{1, 1, 1, 1},
                      .sprite = sprite.empty() ? SpriteId{0} : engine_.sprites().id(sprite),
                      .raycast_target = false};
        add_text(row, a.name, size, {20 + h, -h / 2}, {w * 0.6f, h}, ink, TextAlign::left);
        add_text(row, u ? profile_date(u->when) : catalog_.texts.locked, size * 0.92f,
                 {w - 216, -h / 2}, {200, h}, ink, TextAlign::right);
    }
    // The caption comes last because the count is complete only after the loop.
    add_caption(panel, board,
                fill_in(catalog_.texts.unlocked_count, {std::to_string(count), std::to_string(n)}));
}

}  // namespace eng
