// The desktop's HTTPS client against a real server on 127.0.0.1: what it fetches, what it
// refuses, and that a stalled server or a client going away never holds the game up.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/main_thread.h"
#include "host/curl/curl_web_client.h"
#include "https_server.h"

namespace {

using cross_test::HttpsServer;
using cross_test::SilentListener;
using eng::WebError;
using namespace std::chrono_literals;

// The clients under test hand their answers to `queue`, and nothing reaches a callback until the
// test drains it, as a frame would in the game. `Get` does that whole round for one request, so
// the tests read as plain calls; a test that needs to act mid-download calls `get` itself.
class CurlClientTest : public ::testing::Test {
  protected:
    std::unique_ptr<eng::CurlWebClient> Client(std::string ca_file) {
        return std::make_unique<eng::CurlWebClient>(queue, eng::CurlSettings{.ca_file = ca_file});
    }
    // One download, its answer handed over the way a frame hands it to the game.
    eng::WebResponse Get(eng::CurlWebClient& web, eng::WebRequest request) {
        // Optional, so that no answer at all is told apart from an answer that carries an error.
        // The callback writes to this local by reference, so it has to run before the function
        // returns.
        std::optional<eng::WebResponse> got;
        web.get(std::move(request), [&](eng::WebResponse r) { got = std::move(r); });
        EXPECT_FALSE(got) << "never inside the call";
        // Wait first, then drain: drained while the worker was still busy, the queue could be
        // empty and the answer would be missed.
        EXPECT_TRUE(web.wait_idle(60s));
        queue.drain();
        EXPECT_TRUE(got) << "answered once the worker is done";
        // A missing answer becomes a `failed` response, so the caller's own comparisons report it
        // instead of reading an empty optional.
        return got.value_or(eng::WebResponse{.error = WebError::failed, .message = "no answer"});
    }

    // Has to outlive the clients, which keep posting to it; they are locals of the test bodies, so
    // they go first.
    eng::MainThreadQueue queue;
};

TEST_F(CurlClientTest, FetchesWithinItsLimitsAndRefusesWhatItMayNotFollow) {
    HttpsServer server;
    // Exactly 1000 bytes: a limit of 1000 lets it through and 999 is one too few.
    const std::string body(1000, 'x');
    server.Serve("ok", body);
    server.Raw("fail", "HTTP/1.0 500 Broken\r\nContent-Length: 2\r\n\r\nno");
    server.Raw("hop", "HTTP/1.0 302 Found\r\nLocation: " + server.base() +
                          "/ok\r\nContent-Length: 0\r\n\r\n");
    server.Raw("to_http", "HTTP/1.0 302 Found\r\nLocation: http://127.0.0.1:" +
                              server.base().substr(server.base().rfind(':') + 1) +
                              "/ok\r\nContent-Length: 0\r\n\r\n");
    // Leads back to itself on the same server, so only a bound on the number of redirects can end
    // it.
    server.Raw("loop", "HTTP/1.0 302 Found\r\nLocation: " + server.base() +
                           "/loop\r\nContent-Length: 0\r\n\r\n");
    server.Raw("near", "HTTP/1.0 301 Moved\r\nLocation: /ok\r\nContent-Length: 0\r\n\r\n");
    // Two other servers, both trusted: the same machine by another name, and another port.
    const std::string port = server.base().substr(server.base().rfind(':') + 1);
    HttpsServer other;
    other.Serve("ok", body);
    // The default certificate names localhost too, so a refusal here is about the changed host
    // name and not about trust.
    server.Raw("to_name", "HTTP/1.0 302 Found\r\nLocation: https://localhost:" + port +
                              "/ok\r\nContent-Length: 0\r\n\r\n");
    server.Raw("to_port", "HTTP/1.0 307 Temporary\r\nLocation: " + other.base() +
                              "/ok\r\nContent-Length: 0\r\n\r\n");
    cross_test::TempDir trust;
    // Both certificates in one file: were the other server not trusted, following the redirect
    // would end as `insecure` and hide whether it was refused.
    cross_test::WriteFile(trust.path() / "both.pem", cross_test::ReadFile(server.ca_file()) +
                                                         cross_test::ReadFile(other.ca_file()));
    auto web = Client((trust.path() / "both.pem").string());
    // Drops the five letters of "https" and puts "http" in front, keeping host and port.
    const std::string http = "http" + server.base().substr(5);
    const struct {
        std::string url;
        std::size_t max_bytes;
        WebError error;
    } cases[] = {
        {server.base() + "/ok", 1000, WebError::none},
        {server.base() + "/hop", 1000, WebError::none},   // a redirect on the same server
        {server.base() + "/near", 1000, WebError::none},  // and one by a relative address
        {server.base() + "/to_name", 1000, WebError::refused},
        {server.base() + "/to_port", 1000, WebError::refused},
        {server.base() + "/ok", 999, WebError::too_large},
        {server.base() + "/fail", 1000, WebError::http_status},
        {server.base() + "/to_http", 1000, WebError::refused},
        {server.base() + "/loop", 1000, WebError::refused},
        {http + "/ok", 1000, WebError::refused},
        {"file:///etc/passwd", 1000, WebError::refused},
    };
    // One client takes all the cases in turn, so a refusal must not spoil the download after it.
    for (const auto& c : cases) {
        const eng::WebResponse r = Get(*web, {.url = c.url, .max_bytes = c.max_bytes});
        EXPECT_EQ(r.error, c.error) << c.url << " (" << c.max_bytes << "): " << r.message;
        EXPECT_EQ(r.body, r.ok() ? body : "") << c.url << ": a failed download hands over nothing";
    }
    // `other` does serve "ok", so a redirect that was followed would be listed here.
    EXPECT_EQ(other.Requests(), std::vector<std::string>{}) << "the other server is never asked";
    EXPECT_EQ(Get(*web, {.url = server.base() + "/to_port"}).message,
              "a redirect to another server is not followed: " + other.base() + "/ok");
}

TEST_F(CurlClientTest, OfflineItAnswersUnreachableAndAsksTheServerNothing) {
    HttpsServer server;
    server.Serve("ok", "fine");
    eng::CurlWebClient web(queue, eng::CurlSettings{.ca_file = server.ca_file(), .offline = true});
    // The second address is plain http, which an online client answers with `refused`;
    // `unreachable` shows that being offline is decided first.
    for (const std::string& url : {server.base() + "/ok", std::string("http://127.0.0.1/ok")}) {
        const eng::WebResponse r = Get(web, {.url = url});
        EXPECT_EQ(r.error, WebError::unreachable) << url << ": " << r.message;
        EXPECT_EQ(r.body, "");
    }
    EXPECT_TRUE(server.Requests().empty());
    // The same file, online: without this, the empty list above could also mean that requests go
    // unrecorded.
    EXPECT_EQ(Get(*Client(server.ca_file()), {.url = server.base() + "/ok"}).body, "fine");
    EXPECT_EQ(server.Requests(), std::vector<std::string>{"ok"}) << "the server counts";
}

TEST_F(CurlClientTest, AServerIsTrustedOnlyWithACertificateForItsOwnName) {
    HttpsServer right;
    right.Serve("ok", "fine");
    HttpsServer wrong_name("DNS:elsewhere.example");  // trusted, but not for 127.0.0.1
    wrong_name.Serve("ok", "fine");

    EXPECT_EQ(Get(*Client(""), {.url = right.base() + "/ok"}).error, WebError::insecure)
        << "a certificate nobody vouches for";
    // The certificate itself is vouched for, so the name is the only thing left to fail on.
    EXPECT_EQ(Get(*Client(wrong_name.ca_file()), {.url = wrong_name.base() + "/ok"}).error,
              WebError::insecure);
    EXPECT_EQ(Get(*Client(right.ca_file()), {.url = right.base() + "/ok"}).body, "fine");
}

TEST_F(CurlClientTest, AStalledServerEndsAtTheTimeoutAndAClientGoingAwayDoesNotWait) {
    SilentListener stalled;
    auto web = Client("");
    const auto t0 = std::chrono::steady_clock::now();
    // The system's backlog completes the connection, so the wait comes after it, and the total of
    // 300 ms is what ends it, well before the 2000 ms for connecting.
    const eng::WebResponse r = Get(
        *web, {.url = stalled.base() + "/x", .connect_timeout = 2000ms, .total_timeout = 300ms});
    EXPECT_EQ(r.error, WebError::timed_out) << r.message;
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 10s);

    // Ten minutes of timeout, and the client goes away in the middle of it.
    bool answered = false;
    // With 600 s on both limits, a client that waited for its download to end could not meet the
    // 10 s bound below.
    web->get({.url = stalled.base() + "/x", .connect_timeout = 600s, .total_timeout = 600s},
             [&](eng::WebResponse) { answered = true; });
    const auto t1 = std::chrono::steady_clock::now();
    web.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - t1, 10s);
    // Drained after the client is gone, so an answer it posted on its way out would show.
    queue.drain();
    EXPECT_FALSE(answered) << "an answer for a client that is gone never lands";
}

}  // namespace
