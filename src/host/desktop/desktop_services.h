#pragma once
// The desktop standing in for the online game services: a local player profile, sign-in as the
// system's user, and the service's own screens drawn over the game (the leaderboard, the
// achievements, the short unlock banner at the top). The game hands down what the service's
// console would know: the leaderboard's id and the achievements' ids and names.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/lifetime.h"
#include "engine/node.h"
#include "host/desktop/overlay_art.h"
#include "host/desktop/toast_shelf.h"
#include "seams/player_profile.h"
#include "seams/services.h"

namespace eng {

class Engine;

// A service screen's board and the grooves its texts go in: pixels from its top-left, y down.
// The board carries its own title; one without a sprite gets the title as text.
struct ServiceBoard {
    std::string sprite;
    Vec2 size{600, 860};
    Vec2 close{554, 42};  // centre of the close control
    float caption_y = 154;
    Vec2 caption_half{200, 21};
    float first_row_y = 222;
    float row_pitch = 60;
    Vec2 row_half{258, 24};
    int rows = 10;  // grooves carved; more rows than that close up to fit
};

// The art the screens are drawn with. Every text sits in a dark groove, so one set of inks
// reads on the boards of either wood.
struct ServiceScreenLook {
    ServiceBoard leaderboard;
    ServiceBoard achievements;
    std::string close_sprite = "btn_close";
    std::string locked_mark;    // beside an achievement still to win
    std::string unlocked_mark;  // beside one won
    Color ink{1.0f, 0.95f, 0.84f, 1};
    Color dim_ink{0.88f, 0.8f, 0.67f, 1};  // what is still locked, and the captions
    Color best_ink{1.0f, 0.86f, 0.5f, 1};  // the best score's row
    Color best_glow{1.0f, 0.8f, 0.35f, 0.08f};
};

struct ServiceCatalog {
    std::string leaderboard_id;
    std::string leaderboard_title = "Leaderboard";
    struct Achievement {
        std::string id;
        std::string name;
    };
    std::vector<Achievement> achievements;  // in the order the screen lists them
    OverlayFonts fonts{};
    // Canvas units along the top edge that the game leaves free: the unlock banner stays in them.
    float banner_strip = 124;
    // What the screens and the unlock banner say, in the player's language; {0} and {1} are
    // filled in (the achievement's name; the unlocked count and the whole).
    struct Texts {
        std::string achievements_title = "Achievements";
        std::string player = "Player";  // the signed-in name, when the service knows none
        std::string no_scores = "No scores yet";
        std::string locked = "Locked";
        std::string unlocked_count = "{0} of {1} unlocked";
        std::string unlocked_banner = "Achievement unlocked: {0}";
    } texts{};
    ServiceScreenLook look{};
};

struct DesktopServicesOptions {
    float sign_in_delay = 0.5f;                  // seconds, as a service's round trip
    std::function<std::int64_t()> clock{};       // seconds since 1970; empty: the system's
    std::function<std::string()> system_user{};  // empty: the account running the program
    int leaderboard_rows = 10;
};

class DesktopGameServices final : public GameServices {
  public:
    DesktopGameServices(Engine& engine, PlayerProfile& profile, ServiceCatalog catalog,
                        DesktopServicesOptions options = {});
    ~DesktopGameServices() override;

    void activate() override;
    void authenticate(std::function<void(bool)> done) override;
    std::string local_user_name() override { return user_; }
    void report_score(std::int64_t score, std::string_view leaderboard,
                      std::function<void(bool)> done) override;
    void report_progress(std::string_view achievement, double percent) override;
    void show_leaderboard() override;
    void show_achievements() override;

    // The service screen up now (null when none), and closing it as its close control does.
    Node* screen() const { return screen_.get(); }
    void close_screen();
    const ToastShelf& banner() const { return banner_; }

  private:
    const ServiceCatalog::Achievement* find(std::string_view id) const;
    Node& open_screen(const ServiceBoard& board, const std::string& title);
    // Row i of n in the board's grooves, closed up when there are more than it has.
    Node& add_row(Node& panel, const ServiceBoard& board, std::size_t i, std::size_t n);
    void add_caption(Node& panel, const ServiceBoard& board, std::string text);
    Node& add_text(Node& parent, std::string text, float size, Vec2 at, Vec2 box, Color color,
                   TextAlign align);
    std::int64_t now() const;

    Engine& engine_;
    PlayerProfile& profile_;
    ServiceCatalog catalog_;
    DesktopServicesOptions options_;
    std::string user_;
    NodeRef screen_;
    int back_claim_ = 0;
    bool activated_ = false;
    ToastShelf banner_;
    Lifetime life_;
};

// The name of the account running the program: its login name, else $USER, else "Player".
std::string system_user_name();

}  // namespace eng
