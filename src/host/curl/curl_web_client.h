#pragma once
// The desktop's web client: HTTPS downloads on a few worker threads, answers posted to the
// main-thread queue. Only https addresses are fetched, and a redirect is followed only to the
// server asked (the same scheme, host and port) and only a few times; the certificate and the host
// name are always checked; every download has a connect and a total timeout and stops as soon as
// its body would pass the request's size limit. The browser build keeps this class and its rules
// with the page's fetch behind it (platform/web/fetch_web_client.cpp). Told it is offline, it asks
// for nothing.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/lifetime.h"
#include "engine/main_thread.h"
#include "seams/device_actions.h"
#include "seams/web_client.h"

namespace eng {

struct CurlSettings {
    // A PEM file of certificates trusted besides the system's (a private server's own).
    std::string ca_file;
    // Sent with every request, naming the program; none when empty.
    std::string user_agent = {};
    int max_redirects = 3;
    int workers = 4;
    // The player wants no network: every request fails at once as unreachable, and nothing goes
    // out.
    bool offline = false;
};

// The answer a request gets at once, without going out, if it gets one: an offline client asks
// for nothing, and only https addresses are fetched.
inline std::optional<WebResponse> refusal(const CurlSettings& settings, const WebRequest& request) {
    if (settings.offline)
        return WebResponse{.error = WebError::unreachable,
                           .message = "offline: the player asked for no network"};
    if (url_scheme(request.url) != "https")
        return WebResponse{.error = WebError::refused,
                           .message = "only https addresses are fetched"};
    return std::nullopt;
}

class CurlWebClient final : public WebClient {
  public:
    CurlWebClient(MainThreadQueue& main_thread, CurlSettings settings);
    // Stops the downloads in flight and waits for the workers; answers not yet delivered are
    // dropped.
    ~CurlWebClient() override;
    CurlWebClient(const CurlWebClient&) = delete;
    CurlWebClient& operator=(const CurlWebClient&) = delete;

    void get(WebRequest request, WebDone done) override;

    // True once no download is queued or running (its answer posted), false if `timeout` passes
    // first. For runs that step simulated time faster than the network answers.
    bool wait_idle(std::chrono::milliseconds timeout);

    struct Job;

  private:
    void work();

    MainThreadQueue* main_thread_;
    CurlSettings settings_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Job*> queue_;
    int busy_ = 0;
    std::atomic<bool> stopping_{false};
    std::vector<std::thread> workers_;
    Lifetime life_;
};

}  // namespace eng
