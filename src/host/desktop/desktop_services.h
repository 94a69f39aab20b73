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
    Node& open_screen(const std::string& title, float height);
    Node& add_row(Node& panel, float y, float height);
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
