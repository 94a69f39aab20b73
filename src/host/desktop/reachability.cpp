/*
 * Decides whether a default route leads out through an interface that is up. read_routes loads the
 * two tables, has scan pick the interfaces of usable default routes, and then looks at the state
 * of those interfaces. Outside a web build, RouteWatch takes one reading in its constructor and
 * later ones on its worker thread, while reachable() hands back the stored result and at most asks
 * for a newer one. The mutex guards the wanted_ and stop_ flags; the result itself is an atomic.
 */
#include "host/desktop/reachability.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>

#include "engine/log.h"
#if defined(__EMSCRIPTEN__)
#include "host/web/browser.h"
#endif

namespace eng {

namespace {
constexpr std::uint32_t kRouteUp = 0x0001;      // RTF_UP
constexpr std::uint32_t kRouteReject = 0x0200;  // RTF_REJECT: an "unreachable" route

// Runs of blanks count as one separator, so no empty field comes out. The views point into the
// table's text, which must outlive them.
std::vector<std::string_view> fields(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

std::optional<std::uint32_t> hex(std::string_view s) {
    std::uint32_t v = 0;
    auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), v, 16);
    // The whole field must be hex digits that fit 32 bits: "0003" gives 3, while "12x", a "0x"
    // prefix or an overflowing value gives nullopt.
    if (s.empty() || error != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

bool all_zero_hex(std::string_view s, std::size_t digits) {
    return s.size() == digits && s.find_first_not_of('0') == std::string_view::npos;
}

bool is_hex(std::string_view s) {
    return !s.empty() && s.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
}

// `row` answers in three ways: nullopt for a row that does not parse, an empty view for a sound
// row that is no usable default route, otherwise the interface's name. Names are copied out in
// order of first appearance, without duplicates, so the result does not depend on the table's
// text.
template <class Row>
std::vector<std::string> scan(std::string_view table, int* malformed, Row row) {
    std::vector<std::string> out;
    int bad = 0;
    while (!table.empty()) {
        std::size_t eol = table.find('\n');
        std::string_view line = table.substr(0, eol);
        table = eol == std::string_view::npos ? std::string_view{} : table.substr(eol + 1);
        auto f = fields(line);
        if (f.empty() || f[0] == "Iface") continue;  // blank, or the IPv4 table's heading
        std::optional<std::string_view> iface = row(f);
        if (!iface) {
            ++bad;
            continue;
        }
        if (!iface->empty() && *iface != "lo" &&
            std::find(out.begin(), out.end(), *iface) == out.end())
            out.emplace_back(*iface);
    }
    if (malformed) *malformed = bad;
    return out;
}

bool route_usable(std::uint32_t flags) {
    return (flags & kRouteUp) && !(flags & kRouteReject);
}

std::optional<std::string> read_file(const std::string& path) {
    std::ifstream in(path);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Up, or a kind that does not report (tunnels, PPP say "unknown"). An interface whose state
// cannot be read is taken as up: the route through it is the better witness.
bool interface_up(const std::string& dir, const std::string& name) {
    // The name becomes one part of a path, so a name that would lead elsewhere counts as down.
    if (name.find('/') != std::string::npos || name == "." || name == "..") return false;
    std::optional<std::string> state = read_file(dir + "/" + name + "/operstate");
    if (!state) return true;
    std::string_view s = *state;
    while (!s.empty() && (s.back() == '\n' || s.back() == ' '))
        s.remove_suffix(1);
    return s == "up" || s == "unknown";
}
}  // namespace

// Iface Destination Gateway Flags RefCnt Use Metric Mask MTU Window IRTT, in hex.
std::vector<std::string> default_route_interfaces_v4(std::string_view table, int* malformed) {
    return scan(table, malformed,
                [](const std::vector<std::string_view>& f) -> std::optional<std::string_view> {
                    if (f.size() < 8) return std::nullopt;
                    auto dest = hex(f[1]), flags = hex(f[3]), mask = hex(f[7]);
                    if (!dest || !flags || !mask) return std::nullopt;
                    // A zero destination is not enough: with a non-zero mask the route covers just
                    // a part of the address space.
                    if (*dest != 0 || *mask != 0 || !route_usable(*flags))
                        return std::string_view{};
                    return f[0];
                });
}

// Destination, its prefix length, source, its prefix length, next hop, metric, reference count,
// use count, flags, interface.
std::vector<std::string> default_route_interfaces_v6(std::string_view table, int* malformed) {
    return scan(table, malformed,
                [](const std::vector<std::string_view>& f) -> std::optional<std::string_view> {
                    if (f.size() < 10 || !is_hex(f[0]) || f[0].size() != 32) return std::nullopt;
                    auto prefix = hex(f[1]), flags = hex(f[8]);
                    if (!prefix || !flags) return std::nullopt;
                    // The prefix length is hex as well; zeros with a length above 0 are a narrower
                    // route, not the default one.
                    if (!all_zero_hex(f[0], 32) || *prefix != 0 || !route_usable(*flags))
                        return std::string_view{};
                    return f[9];
                });
}

RouteReading read_routes(const RouteFiles& files) {
    RouteReading r;
    std::optional<std::string> v4 = read_file(files.ipv4), v6 = read_file(files.ipv6);
    // One missing table is no trouble: on a system without IPv6 the IPv4 table decides alone.
    if (!v4 && !v6) {
        // Nothing to go by: let the network calls themselves find out.
        r.tables_unreadable = true;
        r.reachable = true;
        return r;
    }
    std::vector<std::string> ifaces;
    for (const auto& [table, parse] : {std::pair{&v4, &default_route_interfaces_v4},
                                       std::pair{&v6, &default_route_interfaces_v6}}) {
        if (!*table) continue;
        int bad = 0;
        for (std::string& i : parse(**table, &bad))
            ifaces.push_back(std::move(i));
        r.malformed_rows += bad;
    }
    for (const std::string& i : ifaces)
        if (interface_up(files.interfaces, i)) r.reachable = true;
    return r;
}

RouteWatch::RouteWatch(MainThreadQueue& main_thread, RouteFiles files,
                       std::chrono::milliseconds max_age)
    : main_thread_(&main_thread),
      files_(std::move(files)),
      max_age_(max_age),
      last_asked_(std::chrono::steady_clock::now()) {
#if !defined(__EMSCRIPTEN__)
    // A page has no routing tables to read; the browser tells instead.
    if (files_.ipv4.empty() && files_.ipv6.empty()) return;  // none asked for: reachable
    // This first reading runs before the worker exists, so reachable() has a real answer from the
    // start, and the warned_ flags, which no lock guards, are not touched by two threads at once.
    take_reading();
    worker_ = std::thread([this] { run(); });
#endif
}

RouteWatch::~RouteWatch() {
    {
        // Setting stop_ under the mutex keeps the change from falling between the worker's test of
        // its condition and its sleep, where the wake-up would be lost. The join then lets a
        // running reading finish before the members it uses go away.
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    if (worker_.joinable()) worker_.join();
}

bool RouteWatch::reachable() {
#if defined(__EMSCRIPTEN__)
    return web::online();
#endif
    auto now = std::chrono::steady_clock::now();
    // The age counts from the last request, not from the end of a reading. With the default of one
    // second, a call 1.2 s after that request still returns the stored value at once and wakes the
    // worker; a later call sees the new result.
    if (now - last_asked_ >= max_age_) {
        last_asked_ = now;
        {
            std::lock_guard lock(mutex_);
            wanted_ = true;
        }
        wake_.notify_one();
    }
    return reachable_.load(std::memory_order_acquire);
}

void RouteWatch::take_reading() {
    RouteReading r = read_routes(files_);
    reachable_.store(r.reachable, std::memory_order_release);
    // Each kind of trouble is told once per run.
    std::string warning;
    if (r.tables_unreadable && !warned_unreadable_) {
        warned_unreadable_ = true;
        warning = "Cannot read the routing tables (" + files_.ipv4 + ", " + files_.ipv6 +
                  "); the network is taken as reachable";
    } else if (r.malformed_rows > 0 && !warned_malformed_) {
        warned_malformed_ = true;
        warning = "Skipped " + std::to_string(r.malformed_rows) +
                  " unreadable rows of the routing tables";
    }
    // The text is captured by copy, as the task may run after this function has returned.
    if (!warning.empty()) main_thread_->post([warning] { log_warning(warning); });
}

void RouteWatch::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return wanted_ || stop_; });
        if (stop_) return;
        // Cleared before the reading, so a request made meanwhile brings another one. The lock is
        // let go so that reachable() does not wait for the file reads.
        wanted_ = false;
        lock.unlock();
        take_reading();
        lock.lock();
    }
}

}  // namespace eng
