#pragma once
// The desktop standing in for the phone's device actions: addresses go to the system's opener,
// reachability comes from the routing tables, an app counts as installed when a desktop entry
// carries its application id, and quitting ends the program as closing its window does. Toasts
// go to whatever draws them (the log until something does); a share, having no share sheet to
// go to, is copied to the clipboard and a toast says so.
#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/desktop/reachability.h"
#include "host/desktop/url_opener.h"
#include "seams/device_actions.h"

namespace eng {

// The toast a share leaves behind, unless the game hands down its own words.
inline constexpr const char* kCopiedToast = "Copied to the clipboard";

struct DesktopDeviceOptions {
    std::string url_opener = "xdg-open";
    RouteFiles routes{};
    std::chrono::milliseconds reachability_max_age{1000};
    std::vector<std::string> application_dirs{};  // empty: xdg_application_dirs()
    bool offline = false;                         // the player wants no network: never reachable
    // What the toasts say, in the player's language: after a share, and on the page when the
    // browser keeps nothing of this visit.
    std::string copied_toast = kCopiedToast;
    std::string storage_lost_toast =
        "This browser is not keeping your progress; it lasts until the page closes";
};

// True when the environment variable asks for no network ("1", "true", "yes", any case).
bool offline_wanted(const char* env_value);

class DesktopDeviceActions final : public DeviceActions {
  public:
    explicit DesktopDeviceActions(MainThreadQueue& main_thread, DesktopDeviceOptions options = {});
    ~DesktopDeviceActions() override;

    bool stands_in_for_android() const override { return true; }
    void show_toast(std::string_view message) override;
    void share_text(const SharedText& share) override;
    using DeviceActions::open_url;
    void open_url(std::string_view url, std::function<void(bool)> done) override;
    AppLookup app_installed(std::string_view application_id) override;
    Reachability network_reachability() override;
    void quit() override;

    // Ends the program's loop; the program sets it once its window exists.
    std::function<void()> on_quit;
    // Draws a toast; unset, toasts are logged.
    std::function<void(std::string_view message)> on_toast;
    // Puts text on the system clipboard; true once it is there.
    std::function<bool(const std::string& text)> on_copy;

  private:
    std::vector<std::string> application_dirs_;
    UrlOpener opener_;
    RouteWatch routes_;
    bool offline_;
    std::string copied_toast_;
};

// The folders where desktop entries live: $XDG_DATA_HOME (else ~/.local/share), then each of
// $XDG_DATA_DIRS (else /usr/local/share and /usr/share), each with "/applications". Relative
// entries are ignored, as the XDG rules say.
std::vector<std::string> xdg_application_dirs();

// Looks for "<id>.desktop" in each folder, in order. A folder that is missing is passed over;
// any other error ends the look-up as failed.
AppLookup find_desktop_entry(const std::vector<std::string>& dirs, std::string_view id);

}  // namespace eng
