#pragma once
// A real HTTPS server on 127.0.0.1 for the download tests: `openssl s_server -HTTP` serving a
// folder of whole HTTP answers, with a certificate made for this run and trusted through the
// file `ca_file()`, telling which of them it was asked for. Also two listeners that misbehave: one
// that never answers and one that hangs up at once.
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace cross_test {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
  public:
    TempDir() {
        std::random_device rd;
        path_ = fs::temp_directory_path() /
                ("tessaroo-cross-test-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
        fs::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

inline void WriteFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

inline std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline int RunShell(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A self-signed certificate for the names in `san` ("IP:127.0.0.1,DNS:localhost"), with its key.
inline void MakeCertificate(const fs::path& dir, const std::string& san) {
    const std::string cmd =
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 "
        "-nodes -days 2 -subj /CN=tessaroo-test -addext 'subjectAltName=" +
        san + "' -keyout '" + (dir / "key.pem").string() + "' -out '" +
        (dir / "cert.pem").string() + "' >/dev/null 2>&1";
    if (RunShell(cmd) != 0) throw std::runtime_error("openssl could not make a certificate");
}

// A port nothing listens on at this moment.
inline int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        ::close(fd);
        throw std::runtime_error("no free port");
    }
    const int port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

class HttpsServer {
  public:
    // `san`: the names the certificate is good for.
    explicit HttpsServer(const std::string& san = "IP:127.0.0.1,DNS:localhost") {
        MakeCertificate(dir_.path(), san);
        fs::create_directories(root());
        // A port taken between FreePort and the server's bind is tried again.
        for (int attempt = 0; attempt < 5 && pid_ < 0; ++attempt)
            Start(FreePort());
        if (pid_ < 0) throw std::runtime_error("openssl s_server did not start");
    }
    ~HttpsServer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        if (said_ >= 0) ::close(said_);
    }
    HttpsServer(const HttpsServer&) = delete;
    HttpsServer& operator=(const HttpsServer&) = delete;

    std::string base() const { return "https://127.0.0.1:" + std::to_string(port_); }
    std::string ca_file() const { return (dir_.path() / "cert.pem").string(); }
    fs::path root() const { return dir_.path() / "www"; }

    // `path` answers 200 with `body` (or the whole raw answer, for Raw).
    void Serve(const std::string& path, const std::string& body) {
        Raw(path, "HTTP/1.0 200 ok\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
                      body);
    }
    void Raw(const std::string& path, const std::string& answer) {
        WriteFile(root() / path, answer);
    }

    // The served paths asked for so far, in order ("cross/cross.xml"). The server names each file
    // before it sends it, so an answer that has arrived is counted. Paths it has no file for are
    // not: serve every one a test counts.
    const std::vector<std::string>& Requests() {
        char buf[4096];
        for (ssize_t n; (n = ::read(said_, buf, sizeof buf)) > 0;)
            pending_.append(buf, static_cast<std::size_t>(n));
        for (std::size_t end; (end = pending_.find('\n')) != std::string::npos;) {
            const std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            if (line.rfind("FILE:", 0) == 0) requests_.push_back(line.substr(5));
        }
        return requests_;
    }

  private:
    void Start(int port) {
        int out[2];
        if (::pipe(out) != 0) return;
        const std::string accept = "127.0.0.1:" + std::to_string(port);
        const std::string cert = ca_file(), key = (dir_.path() / "key.pem").string();
        const std::string where = root().string();
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(out[1], 1);
            ::dup2(out[1], 2);
            ::close(out[0]);
            if (::chdir(where.c_str()) != 0) ::_exit(127);
            ::execlp("openssl", "openssl", "s_server", "-accept", accept.c_str(), "-cert",
                     cert.c_str(), "-key", key.c_str(), "-HTTP", "-naccept", "100000",
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        // The server says ACCEPT once it listens; anything else before the pipe ends is a failure.
        std::string said;
        char c;
        while (said.find("ACCEPT") == std::string::npos && ::read(out[0], &c, 1) == 1)
            said += c;
        if (said.find("ACCEPT") == std::string::npos) {
            ::close(out[0]);
            ::waitpid(pid, nullptr, 0);
            return;
        }
        // Its later output names the files served; read when asked, never waited for.
        ::fcntl(out[0], F_SETFL, ::fcntl(out[0], F_GETFL) | O_NONBLOCK);
        ::fcntl(out[0], F_SETFD, FD_CLOEXEC);  // not handed to the programs a test runs
        said_ = out[0];
        pid_ = pid;
        port_ = port;
    }

    TempDir dir_;
    pid_t pid_ = -1;
    int port_ = 0;
    int said_ = -1;  // the server's output
    std::string pending_;
    std::vector<std::string> requests_;
};

// Listens on 127.0.0.1 and never says a word: connections are taken by the system's backlog and
// then left waiting, as a stalled server leaves them.
class SilentListener {
  public:
    SilentListener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 16) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            throw std::runtime_error("cannot listen");
        port_ = ntohs(a.sin_port);
    }
    ~SilentListener() {
        stop_ = true;
        ::shutdown(fd_, SHUT_RDWR);
        if (hang_up_.joinable()) hang_up_.join();
        ::close(fd_);
    }
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

    // From now on every connection is closed as soon as it is taken: a server that sends nothing.
    void HangUpOnEveryone() {
        hang_up_ = std::thread([this] {
            while (!stop_) {
                const int c = ::accept(fd_, nullptr, nullptr);
                if (c < 0) return;
                ::close(c);
            }
        });
    }
    std::string base() const { return "https://127.0.0.1:" + std::to_string(port_); }

  private:
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread hang_up_;
};

}  // namespace cross_test
