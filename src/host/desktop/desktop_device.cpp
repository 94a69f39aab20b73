/*
 * Carries out the game's device actions on a desktop, mostly by passing them to the opener, the
 * route watch or the callbacks the program sets. Toasts and shares meet in show_toast(), which
 * logs the text and then draws it if on_toast is set. The installed-app check runs apart from
 * these: xdg_application_dirs() builds the folder list once, at construction, and
 * find_desktop_entry() searches it on each call.
 */
#include "host/desktop/desktop_device.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "engine/log.h"
#if defined(__EMSCRIPTEN__)
#include "host/web/browser.h"
#endif

namespace eng {

DesktopDeviceActions::DesktopDeviceActions(MainThreadQueue& main_thread,
                                           DesktopDeviceOptions options)
    : application_dirs_(options.application_dirs.empty() ? xdg_application_dirs()
                                                         : std::move(options.application_dirs)),
      opener_(main_thread, std::move(options.url_opener)),
      routes_(main_thread, std::move(options.routes), options.reachability_max_age),
      offline_(options.offline),
      copied_toast_(std::move(options.copied_toast)) {
#if defined(__EMSCRIPTEN__)
    // What the player is told when the browser keeps nothing of this visit.
    web::on_storage_problem([this, toast = std::move(options.storage_lost_toast)](
                                const std::string&) { show_toast(toast); });
#endif
}

DesktopDeviceActions::~DesktopDeviceActions() {
#if defined(__EMSCRIPTEN__)
    // The callback registered by the constructor holds this object's address, so it must not
    // outlive it.
    web::on_storage_problem(nullptr);
#endif
}

void DesktopDeviceActions::show_toast(std::string_view message) {
    log_info("Toast: " + std::string(message));
    if (on_toast) on_toast(message);
}

void DesktopDeviceActions::share_text(const SharedText& share) {
    // With no clipboard callback, or one that fails, no toast appears, so the player is never told
    // of a copy that was not made.
    if (!on_copy || !on_copy(share.text)) {
        log_warning("Share: the clipboard did not take the text; nothing shared");
        return;
    }
    log_info("Share: copied to the clipboard");
    show_toast(copied_toast_);
}

void DesktopDeviceActions::open_url(std::string_view url, std::function<void(bool)> done) {
    opener_.open(url, std::move(done));
}

AppLookup DesktopDeviceActions::app_installed(std::string_view application_id) {
    return find_desktop_entry(application_dirs_, application_id);
}

Reachability DesktopDeviceActions::network_reachability() {
    // The player's choice comes before the routing tables, which may well show a working
    // connection.
    if (offline_) return Reachability::not_reachable;
    return routes_.reachable() ? Reachability::local_network : Reachability::not_reachable;
}

void DesktopDeviceActions::quit() {
    if (on_quit)
        on_quit();
    else
        log_warning("Quit asked for, but nothing here can end the program");
}

// Unset, empty and other values such as "on" all mean false; "TRUE" and "Yes" are lowered first
// and count.
bool offline_wanted(const char* env_value) {
    if (!env_value) return false;
    std::string v(env_value);
    for (char& c : v)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return v == "1" || v == "true" || v == "yes";
}

// The order matters, as find_desktop_entry() takes the first match: the user's own folder comes
// before the shared ones. A relative XDG_DATA_HOME is treated as unset and falls back to HOME. For
// XDG_DATA_DIRS, "/usr/share/:rel::/opt" gives "/usr/share/applications" and "/opt/applications".
std::vector<std::string> xdg_application_dirs() {
    auto absolute = [](std::string_view p) { return !p.empty() && p.front() == '/'; };
    std::vector<std::string> dirs;
    const char* home = std::getenv("XDG_DATA_HOME");
    if (home && absolute(home)) {
        dirs.emplace_back(home);
    } else if (const char* h = std::getenv("HOME"); h && absolute(h)) {
        dirs.push_back(std::string(h) + "/.local/share");
    }
    const char* env = std::getenv("XDG_DATA_DIRS");
    std::string_view list = env && *env ? env : "/usr/local/share/:/usr/share/";
    while (!list.empty()) {
        std::size_t colon = list.find(':');
        std::string_view d = list.substr(0, colon);
        if (absolute(d)) dirs.emplace_back(d);
        // The last piece needs its own case: npos + 1 wraps to 0, so substr would return the whole
        // list again and the loop would never end.
        list = colon == std::string_view::npos ? std::string_view{} : list.substr(colon + 1);
    }
    for (std::string& d : dirs) {
        while (d.size() > 1 && d.back() == '/')
            d.pop_back();
        d += "/applications";
    }
    return dirs;
}

AppLookup find_desktop_entry(const std::vector<std::string>& dirs, std::string_view id) {
    // The id becomes a file name: nothing but a well-formed one gets that far.
    if (!is_application_id(id)) {
        log_warning("Not an application id: '" + std::string(id.substr(0, 80)) + "'");
        return AppLookup::not_installed;
    }
    for (const std::string& dir : dirs) {
        const std::string entry = dir + "/" + std::string(id) + ".desktop";
        struct stat st {};
        if (::stat(entry.c_str(), &st) == 0) {
            // stat follows links, so a link to a regular file counts as installed. A folder of
            // that name does not, and the search goes on.
            if (S_ISREG(st.st_mode)) return AppLookup::installed;
            continue;
        }
        // The entry, or a folder on the way to it, does not exist here; a later folder may still
        // have it.
        if (errno == ENOENT || errno == ENOTDIR) continue;
        log_warning("Cannot look for " + entry + ": " + std::strerror(errno));
        // An unreadable folder, for example, leaves the answer unknown, so the search stops rather
        // than report the app as not installed.
        return AppLookup::failed;
    }
    return AppLookup::not_installed;
}

}  // namespace eng
