#pragma once
// Network reachability on a desktop: the network counts as reachable while the system has a
// default route (IPv4 or IPv6) through an interface that is up. The routing tables are read
// from the kernel's text files on a worker thread, so asking never blocks a frame.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/main_thread.h"

namespace eng {

// The interfaces that a routing table, as the kernel lists it, sends default traffic through:
// routes to everything that are up and not "unreachable" routes, loopback left out. Rows that do
// not parse are skipped and counted in `malformed`.
std::vector<std::string> default_route_interfaces_v4(std::string_view proc_net_route,
                                                     int* malformed = nullptr);
std::vector<std::string> default_route_interfaces_v6(std::string_view proc_net_ipv6_route,
                                                     int* malformed = nullptr);

// Both tables' paths empty: nothing is read and the network counts as reachable (the
// screenshots, which fetch nothing).
struct RouteFiles {
    std::string ipv4 = "/proc/net/route";
    std::string ipv6 = "/proc/net/ipv6_route";
    std::string interfaces = "/sys/class/net";  // <interface>/operstate
};

struct RouteReading {
    bool reachable = false;
    bool tables_unreadable = false;  // neither table could be read: taken as reachable
    int malformed_rows = 0;
};
RouteReading read_routes(const RouteFiles& files);

// The latest reading, at once; a fresh one is taken on the worker whenever the latest is older
// than `max_age` at the moment of asking. The first is taken in the constructor.
class RouteWatch {
  public:
    RouteWatch(MainThreadQueue& main_thread, RouteFiles files,
               std::chrono::milliseconds max_age = std::chrono::seconds(1));
    ~RouteWatch();
    RouteWatch(const RouteWatch&) = delete;
    RouteWatch& operator=(const RouteWatch&) = delete;

    bool reachable();

  private:
    void take_reading();  // then the worker, which logs through the main thread
    void run();

    MainThreadQueue* main_thread_;
    const RouteFiles files_;
    const std::chrono::milliseconds max_age_;
    std::atomic<bool> reachable_{true};
    std::chrono::steady_clock::time_point last_asked_;  // main thread only
    bool warned_unreadable_ = false, warned_malformed_ = false;

    std::mutex mutex_;
    std::condition_variable wake_;
    bool wanted_ = false, stop_ = false;
    std::thread worker_;  // last: it starts once everything above exists
};

}  // namespace eng
