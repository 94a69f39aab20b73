#pragma once
// Seam to the web: fetch the bytes at an address. The desktop fetches over HTTPS on worker
// threads; the browser build fetches with the page's own means; tests script the answers.
// Every completion is posted to the main-thread queue and arrives at the top of a later frame,
// never inside the call that asked; wrap it in guard() if the asker may be gone by then.
//
//   client.get({.url = xml_url, .max_bytes = 64 * 1024}, guard([this](WebResponse r) { ... }));
//
// A request names its own limits, so a caller that expects a small catalogue cannot be fed a
// large file: a body that would pass `max_bytes` ends the download as too_large with no body.
#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/lifetime.h"
#include "engine/main_thread.h"

namespace eng {

struct WebRequest {
    std::string url{};
    std::size_t max_bytes = 64 * 1024;
    std::chrono::milliseconds connect_timeout{10'000};
    std::chrono::milliseconds total_timeout{30'000};  // the whole download, redirects included
};

enum class WebError {
    none,
    refused,      // not an address this client may fetch (not https, malformed, a bad redirect)
    unreachable,  // no connection: no network, nothing listening, name not found
    insecure,     // the certificate or the host name did not check out
    timed_out,
    too_large,
    http_status,  // the server answered, but not with 200
    failed,       // anything else the transfer reported
};

std::string_view web_error_name(WebError error);

struct WebResponse {
    WebError error = WebError::none;
    int status = 0;         // the HTTP status when the server answered, else 0
    std::string body{};     // the bytes, only when error is none
    std::string message{};  // what went wrong, for the log
    bool ok() const { return error == WebError::none; }
};

using WebDone = std::function<void(WebResponse)>;

class WebClient {
  public:
    virtual ~WebClient() = default;
    // Main thread. `done` is posted once, whatever happens, unless the client itself is
    // destroyed first.
    virtual void get(WebRequest request, WebDone done) = 0;
};

// Answers from a table of addresses, on the next drain; an address not in the table is
// unreachable. Records every request. With `hold` set, answers wait for release() instead, so a
// test can look at the game while downloads are in flight.
class RecordingWebClient final : public WebClient {
  public:
    explicit RecordingWebClient(MainThreadQueue& main_thread) : main_thread_(&main_thread) {}

    void get(WebRequest request, WebDone done) override;
    // Posts every held answer, in the order asked; the number released.
    int release();

    // A 200 answer with these bytes.
    void serve(std::string url, std::string body);

    std::map<std::string, WebResponse, std::less<>> answers;
    bool hold = false;
    std::vector<WebRequest> requests;

  private:
    struct Held {
        WebResponse response;
        WebDone done;
    };
    WebResponse answer(const WebRequest& request) const;

    MainThreadQueue* main_thread_;
    std::vector<Held> held_;
    Lifetime life_;
};

}  // namespace eng
