// The desktop's device actions: reachability from the routing tables, the system's URL opener
// and desktop entries as installed apps.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine.h"
#include "engine/log.h"
#include "host/desktop/desktop_device.h"
#include "sdl/scoped_env.h"
#include "sqlite/test_dir.h"

namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// The path comes from __FILE__, so fixtures are found beside this source file and not through a
// folder the test runner names. A relative __FILE__ would still depend on the working directory.
fs::path Fixture(const std::string& name) {
    return fs::path(__FILE__).parent_path() / "fixtures" / name;
}

// Reachability

TEST(RouteTables, DefaultRoutesThatAreUpAndNotLoopbackOrUnreachable) {
    // Starting at -1 makes the later check for 0 prove that the parser wrote the count itself.
    int bad = -1;
    EXPECT_EQ(
        eng::default_route_interfaces_v4(test::read_bytes(Fixture("route_two_defaults")), &bad),
        (Strings{"wlan0", "enp3s0"}));
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(eng::default_route_interfaces_v4(test::read_bytes(Fixture("route_no_default"))),
              Strings{});
    EXPECT_EQ(
        eng::default_route_interfaces_v6(test::read_bytes(Fixture("ipv6_route_default")), &bad),
        Strings{"eth0"});
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(
        eng::default_route_interfaces_v6(test::read_bytes(Fixture("ipv6_route_unreachable_only"))),
        Strings{});

    // Four lines go in: the header, two damaged rows and one good row. The good row has two more
    // columns than the header names and is still accepted.
    const std::string damaged =
        "Iface\tDestination\tGateway\tFlags\tRefCnt\tUse\tMetric\tMask\n"
        "wlan0\t00000000\n"                                           // cut short
        "wlan0\t0000zz00\t0101A8C0\t0003\t0\t0\t0\t00000000\n"        // not hex
        "eth1\t00000000\t0101A8C0\t0003\t0\t0\t0\t00000000\t0\t0\n";  // fine
    EXPECT_EQ(eng::default_route_interfaces_v4(damaged, &bad), Strings{"eth1"});
    // The count was 0 after the previous call, so 2 belongs to this table alone: the short row and
    // the non-hex row. The header is skipped without being counted as bad.
    EXPECT_EQ(bad, 2);
}

// Builds a small copy of the system's routing tables and interface states in a temporary folder,
// so reachability can be tested without touching the machine's real network.
class ReachabilityTest : public ::testing::Test {
  protected:
    // A null table name leaves whatever file is already in place; it does not remove it. The three
    // returned paths are the same whether or not the files exist, so a test that needs a table to
    // be absent must delete it first.
    eng::RouteFiles Files(const char* v4, const char* v6,
                          const std::map<std::string, std::string>& states) {
        if (v4) fs::copy_file(Fixture(v4), dir / "route", fs::copy_options::overwrite_existing);
        if (v6)
            fs::copy_file(Fixture(v6), dir / "ipv6_route", fs::copy_options::overwrite_existing);
        for (const auto& [iface, state] : states) {
            fs::create_directories(dir / "net" / iface);
            // The trailing newline matches what Linux writes in operstate, so the reader has to
            // cope with it.
            test::write_bytes(dir / "net" / iface / "operstate", state + "\n");
        }
        return {.ipv4 = dir / "route", .ipv6 = dir / "ipv6_route", .interfaces = dir / "net"};
    }
    test::TestDir dir;
    eng::MainThreadQueue queue;
};

TEST_F(ReachabilityTest, ReachableThroughADefaultRouteOnAnInterfaceThatIsUp) {
    struct Case {
        const char* name;
        const char* v4;
        const char* v6;
        std::map<std::string, std::string> states;
        bool reachable;
    };
    // Both interfaces in route_two_defaults hold a default route, so one of them being up is
    // enough. "unknown" counts as up, because some tunnels report nothing else, while "down" and
    // "lowerlayerdown" do not. An interface that is up but has no default route is not enough
    // either.
    const Case cases[] = {
        {"wifi up",
         "route_two_defaults",
         "ipv6_route_unreachable_only",
         {{"wlan0", "up"}, {"enp3s0", "down"}},
         true},
        {"cable unplugged, wifi off",
         "route_two_defaults",
         "ipv6_route_unreachable_only",
         {{"wlan0", "down"}, {"enp3s0", "lowerlayerdown"}},
         false},
        {"the second default route",
         "route_two_defaults",
         nullptr,
         {{"wlan0", "dormant"}, {"enp3s0", "up"}},
         true},
        {"a tunnel that does not report",
         "route_two_defaults",
         nullptr,
         {{"wlan0", "unknown"}, {"enp3s0", "down"}},
         true},
        {"IPv6 only", "route_no_default", "ipv6_route_default", {{"eth0", "up"}}, true},
        {"local network only",
         "route_no_default",
         "ipv6_route_unreachable_only",
         {{"wlan0", "up"}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Leftovers would leak between cases: the third names no IPv6 table and would otherwise
        // read the one copied for the second. The IPv4 table needs no removal because each case
        // overwrites it.
        fs::remove_all(dir / "net");
        fs::remove(dir / "ipv6_route");
        eng::RouteReading r = eng::read_routes(Files(c.v4, c.v6, c.states));
        EXPECT_EQ(r.reachable, c.reachable);
        // Two cases have no IPv6 table at all, yet one readable table is enough for the reading to
        // count as made.
        EXPECT_FALSE(r.tables_unreadable);
    }
}

TEST_F(ReachabilityTest, NoTablesToReadIsTakenAsReachableAndSaidOnce) {
    eng::RouteWatch watch(queue, {.ipv4 = dir / "none", .ipv6 = dir / "none6"});
    EXPECT_TRUE(watch.reachable());
    // The capture starts after the watch has been built and asked, so the warning has to arrive
    // later, through the queue that drain() runs.
    eng::LogCapture log;
    queue.drain();
    EXPECT_TRUE(log.has_warning("Cannot read the routing tables"));
}

// The screenshots name no tables at all: nothing is read, and nothing is said about it.
TEST_F(ReachabilityTest, NoTablesNamedIsReachableWithoutAWord) {
    eng::RouteWatch watch(queue, {.ipv4 = "", .ipv6 = "", .interfaces = ""},
                          std::chrono::milliseconds(0));
    eng::LogCapture log;
    EXPECT_TRUE(watch.reachable());
    EXPECT_TRUE(watch.reachable());
    queue.drain();
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(log.lines().empty()) << log.lines().front().text;
}

// The reading is taken off the main thread: asking answers at once with the latest one, and a
// changed table shows in a later answer.
TEST_F(ReachabilityTest, AChangedTableShowsInALaterAnswer) {
    eng::RouteWatch watch(
        queue, Files("route_no_default", "ipv6_route_unreachable_only", {{"wlan0", "up"}}),
        std::chrono::milliseconds(0));
    EXPECT_FALSE(watch.reachable());
    // Only the IPv4 table changes. The null name and the empty map leave the IPv6 table and
    // wlan0's "up" state from the first call in place, and wlan0 has a default route in the new
    // table.
    Files("route_two_defaults", nullptr, {});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool reachable = false;
    // An early answer may still be the old one, so the loop keeps asking until it changes or ten
    // seconds pass. The queue is not drained here, so the new reading must not depend on it.
    while (!(reachable = watch.reachable()) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_TRUE(reachable);
}

// The URL opener

TEST(OpenableUrl, WebAndStoreAddressesOnly) {
    for (const char* good : {"https://tessaroo.example/terms", "http://a.test/x?y=1#z",
                             "market://details?id=com.tessaroo.game", "HTTPS://A.TEST"})
        EXPECT_TRUE(eng::is_openable_url(good)) << good;
    // The refusals cover a leading dash, which a command could take for an option, a missing host,
    // a missing "//", spaces, control characters, DEL and bytes beyond ASCII.
    for (const char* bad :
         {"", "file:///etc/passwd", "javascript:alert(1)", "ftp://a.test", "tessaroo.example",
          "-https://a.test", "https:", "https://", "https:///etc", "https://a.test/ b",
          "https://a.test/\nx", "https://a.test/\x7f", "https://a.test/\xc3\xa4", "sh://x",
          "market:details?id=a.b"})
        EXPECT_FALSE(eng::is_openable_url(bad)) << bad;
    // The prefix is 15 characters long, so this address has 3015; its characters are all
    // acceptable and its length alone gets it refused.
    EXPECT_FALSE(eng::is_openable_url("https://a.test/" + std::string(3000, 'a')));
}

// Lets a test wait for answers from real child processes. The mutex guards just the woken flag;
// answers is touched on the test's own thread, where drain() runs the callbacks, and needs no
// lock.
class UrlOpenerTest : public ::testing::Test {
  protected:
    UrlOpenerTest() {
        // The flag remembers a wake that comes before anyone waits; a bare notify would be lost
        // and the wait would run to its deadline.
        queue.set_wake([this] {
            std::lock_guard lock(mutex);
            woken = true;
            cv.notify_all();
        });
    }
    // The wake uses the mutex, flag and condition variable, which are declared after the queue and
    // so destroyed before it. Clearing it first keeps a late wake from touching them.
    ~UrlOpenerTest() override { queue.set_wake(nullptr); }

    // Waits for the opener's answers to be posted, then runs them: a real child process ends in
    // its own time.
    void AwaitAnswers(std::size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (answers.size() < count && std::chrono::steady_clock::now() < deadline) {
            {
                // This inner scope releases the mutex before drain(). A callback that posts to the
                // queue would call the wake, which locks the same non-recursive mutex.
                std::unique_lock lock(mutex);
                cv.wait_until(lock, deadline, [this] { return woken; });
                // Cleared before draining, so a post that arrives during the drain sets it again
                // and the next round does not sleep through it.
                woken = false;
            }
            queue.drain();
        }
    }
    std::function<void(bool)> Answer() {
        return [this](bool opened) { answers.push_back(opened); };
    }

    test::TestDir dir;
    eng::MainThreadQueue queue;
    std::mutex mutex;
    std::condition_variable cv;
    bool woken = false;
    std::vector<bool> answers;
};

TEST_F(UrlOpenerTest, TheOpenersExitSaysWhetherTheAddressWasTaken) {
    // The standard commands true and false exit with 0 and 1, standing for an opener that took the
    // address and one that refused it. The third path does not exist, so starting it fails.
    eng::UrlOpener yes(queue, "true"), no(queue, "false"), none(queue, (dir / "missing").string());
    eng::LogCapture log;
    yes.open("https://tessaroo.example/terms", Answer());
    // Waiting after each open fixes the order of the answers; two children running at once could
    // finish either way round.
    AwaitAnswers(1);
    no.open("market://details?id=com.tessaroo.game", Answer());
    AwaitAnswers(2);
    none.open("https://tessaroo.example/terms", Answer());
    AwaitAnswers(3);
    // A refused address still gets its answer, false, so a caller waiting for the callback is not
    // left hanging.
    yes.open("file:///etc/passwd", Answer());
    AwaitAnswers(4);
    EXPECT_EQ(answers, (std::vector<bool>{true, false, false, false}));
    EXPECT_TRUE(log.has_warning("Cannot start"));
    EXPECT_TRUE(log.has_warning("Not opening 'file:///etc/passwd'"));
}

TEST_F(UrlOpenerTest, TheAddressReachesTheOpenerAsOneArgumentUntouchedByAnyShell) {
    const fs::path script = dir / "opener";
    // The script writes its argument count and first argument to its own path plus ".args". A
    // split address would show a count above 1, and an expanded one would show changed text.
    test::write_bytes(script, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"$0.args\"\n");
    fs::permissions(script, fs::perms::owner_all);
    // A shell would act on the semicolon, $IFS, the quotes, both command substitutions and the
    // pipe. They are all printable ASCII without spaces, so the address passes the check and must
    // arrive byte for byte.
    const std::string url = "https://a.test/x;touch$IFS'pwned'&y=$(id)`id`|z";
    ASSERT_TRUE(eng::is_openable_url(url));
    eng::UrlOpener opener(queue, script.string());
    opener.open(url, Answer());
    AwaitAnswers(1);
    EXPECT_EQ(answers, std::vector<bool>{true});
    EXPECT_EQ(test::read_bytes(dir / "opener.args"), "1\n" + url + "\n");
    EXPECT_FALSE(fs::exists(dir / "pwned"));
}

// Desktop entries

TEST(DesktopEntries, AnAppIsInstalledWhenAnEntryCarriesItsId) {
    test::TestDir dir;
    const fs::path a = dir / "a", b = dir / "b";
    fs::create_directories(a);
    fs::create_directories(b);
    test::write_bytes(b / "com.tessaroo.driftstone.desktop", "[Desktop Entry]\n");
    // Two entries that must not count as installed: a folder with an entry's name, and a link to
    // itself, whose lookup ends in an error. The second answers failed, since the search could not
    // tell.
    fs::create_directories(a / "com.tessaroo.folder.desktop");
    fs::create_symlink(a / "com.tessaroo.loop.desktop", a / "com.tessaroo.loop.desktop");
    // The missing folder comes first and the real entry lies in the last one, so a folder that
    // does not exist must not end the search.
    const std::vector<std::string> dirs{(dir / "missing").string(), a.string(), b.string()};
    struct Case {
        const char* id;
        eng::AppLookup answer;
    };
    eng::LogCapture log;
    // Joined to folder a, the last id would lead to a/../b/com.tessaroo.driftstone.desktop, which
    // exists. The answer not_installed shows that the id is refused before it becomes a path.
    for (const Case& c : {Case{"com.tessaroo.driftstone", eng::AppLookup::installed},
                          Case{"com.tessaroo.quillmere", eng::AppLookup::not_installed},
                          Case{"com.tessaroo.folder", eng::AppLookup::not_installed},
                          Case{"com.tessaroo.loop", eng::AppLookup::failed},
                          Case{"../b/com.tessaroo.driftstone", eng::AppLookup::not_installed}})
        EXPECT_EQ(eng::find_desktop_entry(dirs, c.id), c.answer) << c.id;
    EXPECT_TRUE(log.has_warning("Cannot look for"));
    EXPECT_TRUE(log.has_warning("Not an application id"));
}

TEST(DesktopEntries, FoldersComeFromTheXdgVariablesWithTheirDefaults) {
    {
        ScopedEnv home("XDG_DATA_HOME", "/h/");
        // The relative entry is dropped and trailing slashes are not doubled: "/c/" becomes
        // "/c/applications". The user's own folder comes first.
        ScopedEnv dirs("XDG_DATA_DIRS", "/a:relative/b:/c/");
        EXPECT_EQ(eng::xdg_application_dirs(),
                  (Strings{"/h/applications", "/a/applications", "/c/applications"}));
    }
    ScopedEnv home("XDG_DATA_HOME", std::nullopt);
    ScopedEnv dirs("XDG_DATA_DIRS", std::nullopt);
    ScopedEnv user("HOME", "/home/player");
    EXPECT_EQ(eng::xdg_application_dirs(),
              (Strings{"/home/player/.local/share/applications", "/usr/local/share/applications",
                       "/usr/share/applications"}));
}

TEST(DesktopDevice, QuitEndsWhatTheProgramHandedIt) {
    eng::Engine engine;
    // A folder that does not exist keeps the machine's own installed applications out of the test.
    eng::DesktopDeviceActions device(engine.main_thread(), {.application_dirs = {"/nonexistent"}});
    EXPECT_TRUE(device.stands_in_for_android());
    int quits = 0;
    device.on_quit = [&] { ++quits; };
    // No engine step follows, so the handler must run inside the call.
    device.quit();
    EXPECT_EQ(quits, 1);
}

}  // namespace
