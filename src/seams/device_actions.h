#pragma once
// Seam to the device the game runs on, as a phone offers it: short toasts, the share sheet,
// opening an address, asking whether another app is installed, network reachability, quitting.
// The desktop build stands in for the phone; tests record. Whatever finishes later (an address
// handed to the system's opener) answers through the main-thread queue, never inside the call.
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/lifetime.h"
#include "engine/main_thread.h"

namespace eng {

// What the platform reports of the device's internet reachability.
enum class Reachability { not_reachable, carrier_data, local_network };
inline bool reachable(Reachability r) {
    return r != Reachability::not_reachable;
}

// The answer to "is this app installed": a lookup that failed is neither yes nor no.
enum class AppLookup { installed, not_installed, failed };

// The three extras of a plain-text share.
struct SharedText {
    std::string subject;
    std::string title;
    std::string text;
};

class DeviceActions {
  public:
    virtual ~DeviceActions() = default;

    // True where the game's phone-only behaviour runs: toasts are shown and quitting quits (the
    // phone, and the desktop standing in for it). False elsewhere (headless runs).
    virtual bool stands_in_for_android() const = 0;
    // A short toast; two in quick succession show one after the other.
    virtual void show_toast(std::string_view message) = 0;
    virtual void share_text(const SharedText& share) = 0;
    // Hands the address to the system. `done` (may be empty) hears whether something took it.
    virtual void open_url(std::string_view url, std::function<void(bool opened)> done) = 0;
    void open_url(std::string_view url) { open_url(url, nullptr); }
    // `application_id` names an app the way the store does ("com.example.game").
    virtual AppLookup app_installed(std::string_view application_id) = 0;
    // Answers at once from what the platform knows; never waits on the network.
    virtual Reachability network_reachability() = 0;
    // Ends the program the way the player closing it would.
    virtual void quit() = 0;
};

// An application id as the store issues them: two or more dot-separated segments, each an ASCII
// letter followed by letters, digits or underscores. Anything else is refused before it goes into
// an address or a file name.
bool is_application_id(std::string_view id);

// The scheme of an address in lower case ("https" of "HTTPS://..."); empty when it has none.
std::string url_scheme(std::string_view url);

// Records every call. Stands in for the phone unless told otherwise; online on a local network;
// no app installed; every address opens except those whose scheme is listed as unhandled.
class RecordingDeviceActions final : public DeviceActions {
  public:
    explicit RecordingDeviceActions(MainThreadQueue& main_thread) : main_thread_(&main_thread) {}

    bool stands_in_for_android() const override { return android; }
    void show_toast(std::string_view message) override { toasts.emplace_back(message); }
    void share_text(const SharedText& share) override { shares.push_back(share); }
    using DeviceActions::open_url;
    void open_url(std::string_view url, std::function<void(bool)> done) override;
    AppLookup app_installed(std::string_view application_id) override;
    Reachability network_reachability() override { return reachability; }
    void quit() override { ++quits; }

    bool android = true;
    Reachability reachability = Reachability::local_network;
    std::map<std::string, AppLookup, std::less<>> apps;  // absent: not installed
    std::vector<std::string> unhandled_schemes;          // "market": nothing takes market://

    std::vector<std::string> toasts;
    std::vector<SharedText> shares;
    std::vector<std::string> urls;
    std::vector<std::string> app_queries;
    int quits = 0;

  private:
    MainThreadQueue* main_thread_;
    Lifetime life_;
};

}  // namespace eng
