// The page's server (web/serve.js, behind `scripts/web.sh serve`), run as the script runs it.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "program_run.h"
#include "sqlite/test_dir.h"

namespace {

// A port on loopback that this test holds, listening, until it goes.
class TakenPort {
  public:
    // Port 0 from the zeroed address lets the kernel pick a free port, and getsockname reads back
    // which one it chose. Any failing call returns early and leaves port_ at 0, which the test
    // checks for before it uses the number.
    TakenPort() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof at;
        if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
            listen(fd_, 1) != 0 || getsockname(fd_, reinterpret_cast<sockaddr*>(&at), &size) != 0)
            return;
        port_ = ntohs(at.sin_port);
    }
    ~TakenPort() {
        if (fd_ >= 0) close(fd_);
    }
    TakenPort(const TakenPort&) = delete;
    TakenPort& operator=(const TakenPort&) = delete;
    int port() const { return port_; }

  private:
    int fd_ = -1;
    int port_ = 0;
};

// timeout ends a server that does start after 30 seconds, so a wrong success can't hang the test.
// 2>&1 folds stderr into the output, so a stack trace would count as extra lines. The port goes in
// unquoted.
std::string Serve(const std::string& folder, const std::string& port) {
    return "timeout 30 node '" TESS_SOURCE_DIR "/../web/serve.js' '" + folder + "' " + port +
           " 127.0.0.1 2>&1";
}

// A port in use is one line, naming a port that is free, and no stack trace.
TEST(WebServe, ABusyPortIsOneLineWithAPortToTry) {
    if (test::RunCommand("command -v node >/dev/null").exit_code != 0)
        GTEST_SKIP() << "no node (scripts/setup.sh installs it)";
    test::TestDir dir;
    TakenPort taken;
    ASSERT_GT(taken.port(), 0);
    test::ProgramRun r = test::RunCommand(Serve(dir.path().string(), std::to_string(taken.port())));
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
    const std::string prefix =
        "web: port " + std::to_string(taken.port()) + " on 127.0.0.1 is in use; ";
    EXPECT_EQ(r.out.rfind(prefix, 0), 0u) << r.out;
    const std::size_t at = r.out.find("scripts/web.sh serve ");
    ASSERT_NE(at, std::string::npos) << r.out;
    // 21 is the length of "scripts/web.sh serve ", so atoi starts at the suggested port. With no
    // digits there it gives 0, which the next check rejects.
    const int suggested = std::atoi(r.out.c_str() + at + 21);
    EXPECT_GT(suggested, 0) << r.out;
    EXPECT_NE(suggested, taken.port()) << r.out;

    // "80a" starts with a valid number, so this passes only if the whole argument is checked. Exit
    // code 2 keeps a bad argument apart from a busy port's 1.
    test::ProgramRun bad = test::RunCommand(Serve(dir.path().string(), "80a"));
    EXPECT_EQ(bad.exit_code, 2) << bad.out;
    EXPECT_EQ(bad.out, "web: the port is a number from 0 to 65535, not '80a'\n");
}

}  // namespace
