#include "host/desktop/url_opener.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/log.h"
#include "seams/device_actions.h"
#if defined(__EMSCRIPTEN__)
#include "host/web/browser.h"
#endif

namespace eng {

struct UrlOpener::Shared {
    std::mutex mutex;
    MainThreadQueue* queue = nullptr;  // null once the opener is gone

    void post(std::function<void()> fn) {
        std::lock_guard lock(mutex);
        if (queue) queue->post(std::move(fn));
    }
};

namespace {
constexpr std::size_t kMaxUrl = 2048;

// For log lines: an address that was refused may hold anything.
std::string printable(std::string_view url) {
    std::string out;
    for (char c : url.substr(0, 120))
        out += (c > 0x20 && c < 0x7f) ? c : '?';
    if (url.size() > 120) out += "...";
    return out;
}
}  // namespace

bool is_openable_url(std::string_view url) {
    if (url.size() > kMaxUrl) return false;
    for (char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7f)
            return false;
    const std::string scheme = url_scheme(url);
    if (scheme != "http" && scheme != "https" && scheme != "market") return false;
    std::string_view rest = url.substr(scheme.size() + 1);
    // Something after "//": a host, or the store's "details?id=...".
    return rest.size() > 2 && rest.substr(0, 2) == "//" && rest[2] != '/';
}

UrlOpener::UrlOpener(MainThreadQueue& main_thread, std::string program)
    : shared_(std::make_shared<Shared>()), program_(std::move(program)) {
    shared_->queue = &main_thread;
}

UrlOpener::~UrlOpener() {
    std::lock_guard lock(shared_->mutex);
    shared_->queue = nullptr;
}

void UrlOpener::open(std::string_view url, std::function<void(bool)> done) {
    auto answer = [this, &done](bool opened) {
        if (done) shared_->post([done = std::move(done), opened] { done(opened); });
    };
    if (!is_openable_url(url)) {
        log_warning("Not opening '" + printable(url) +
                    "': only http, https and market addresses go to the system");
        answer(false);
        return;
    }
#if defined(__EMSCRIPTEN__)
    // A page opens addresses in a tab of its own browser.
    const bool opened = web::open_url(std::string(url));
    if (!opened) log_info("The browser did not open a tab for the address (a pop-up blocker?)");
    answer(opened);
#else
    std::string program = program_;
    std::string address(url);
    std::vector<char*> argv{program.data(), address.data(), nullptr};
    pid_t pid = 0;
    int error = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (error != 0) {
        log_warning("Cannot start " + program_ + " to open an address: " + std::strerror(error));
        answer(false);
        return;
    }
    // The opener usually returns at once, but may wait for the browser it starts: its exit is
    // awaited off the main thread.
    std::thread([shared = shared_, pid, done = std::move(done), program = program_] {
        int status = 0;
        pid_t got;
        do {
            got = waitpid(pid, &status, 0);
        } while (got < 0 && errno == EINTR);
        // Someone else reaped it: whether it opened is unknown, so it counts as opened.
        bool opened = got < 0 || (WIFEXITED(status) && WEXITSTATUS(status) == 0);
        int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        shared->post([done, opened, program, code] {
            if (!opened)
                log_info(program + " did not take the address (exit status " +
                         std::to_string(code) + ")");
            if (done) done(opened);
        });
    }).detach();
#endif
}

}  // namespace eng
