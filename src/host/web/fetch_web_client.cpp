// The desktop's web client as the browser build has it: the same class (platform/curl/
// curl_web_client.h) and the same rules, with the page's fetch doing the downloads. Only https
// addresses are asked for; an answer that came by way of a redirect to another server (another
// scheme, host or port) is refused unread, as the desktop refuses to follow one (the page's
// fetch follows redirects by itself, so only its answer can be refused); every download has its
// total timeout, and a body is refused when its declared length is over the request's limit and cut
// off as soon as it would pass it. Answers are posted to the main-thread queue like the desktop's;
// a page has no worker to wait for, so wait_idle only tells.
#include <emscripten.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "engine/log.h"
#include "host/curl/curl_web_client.h"

namespace eng {

struct CurlWebClient::Job {
    const CurlWebClient* client = nullptr;
    MainThreadQueue* main_thread = nullptr;
    int* busy = nullptr;  // the client's count of downloads in flight
    WebDone done;
};

namespace {

int g_next_id = 1;
std::map<int, CurlWebClient::Job>& jobs() {
    static std::map<int, CurlWebClient::Job> all;
    return all;
}

// The kinds the page's script answers with, as WebError's values.
static_assert(static_cast<int>(WebError::none) == 0 && static_cast<int>(WebError::refused) == 1 &&
              static_cast<int>(WebError::unreachable) == 2 &&
              static_cast<int>(WebError::timed_out) == 4 &&
              static_cast<int>(WebError::too_large) == 5 &&
              static_cast<int>(WebError::http_status) == 6);

// clang-format off
EM_JS(void, js_fetch, (int id, const char* url, double max_bytes, double timeout_ms), {
    const address = UTF8ToString(url);
    const control = new AbortController();
    let timedOut = false;
    let over = false;
    const timer = setTimeout(() => { timedOut = true; control.abort(); }, timeout_ms);
    const finish = (kind, status, bytes, message) => {
        if (over) return;
        over = true;
        clearTimeout(timer);
        const n = bytes ? bytes.length : 0;
        const data = n ? _malloc(n) : 0;
        if (n) HEAPU8.set(bytes, data);
        const size = lengthBytesUTF8(message) + 1;
        const text = _malloc(size);
        stringToUTF8(message, text, size);
        _tess_web_fetch_done(id, kind, status, data, n, text);
    };
    fetch(address, {signal: control.signal, redirect: "follow", credentials: "omit"})
        .then(async (response) => {
            let origin = "";
            try { origin = new URL(response.url).origin; } catch (e) {}
            if (origin !== new URL(address).origin) {
                control.abort();
                return finish(1, 0, null, "a redirect to another server is not followed: " +
                                  String(response.url).slice(0, 120));
            }
            if (response.status !== 200) {
                control.abort();
                return finish(6, response.status, null, "the server answered " + response.status);
            }
            const declared = Number(response.headers.get("Content-Length"));
            if (declared > max_bytes) {
                control.abort();
                return finish(5, 200, null, "more than " + max_bytes + " bytes");
            }
            const reader = response.body.getReader();
            const parts = [];
            let total = 0;
            for (;;) {
                const {done, value} = await reader.read();
                if (done) break;
                total += value.length;
                if (total > max_bytes) {
                    control.abort();
                    return finish(5, 200, null, "more than " + max_bytes + " bytes");
                }
                parts.push(value);
            }
            const body = new Uint8Array(total);
            let at = 0;
            for (const p of parts) {
                body.set(p, at);
                at += p.length;
            }
            finish(0, 200, body, "");
        })
        .catch((e) => finish(timedOut ? 4 : 2, 0, null, timedOut ? "timed out" : String(e)));
});
// clang-format on

}  // namespace

// The page's script calls this once per fetch, with buffers it allocated for us to free.
extern "C" EMSCRIPTEN_KEEPALIVE void tess_web_fetch_done(int id, int kind, int status,
                                                         std::uint8_t* data, int size,
                                                         char* message) {
    WebResponse r{.error = static_cast<WebError>(kind), .status = status};
    if (r.ok() && data) r.body.assign(reinterpret_cast<const char*>(data), size);
    if (message) r.message = message;
    std::free(data);
    std::free(message);
    auto it = jobs().find(id);
    if (it == jobs().end()) return;  // its client went first
    CurlWebClient::Job job = std::move(it->second);
    jobs().erase(it);
    --*job.busy;
    job.main_thread->post([d = std::move(job.done), r = std::move(r)]() mutable {
        if (d) d(std::move(r));
    });
}

CurlWebClient::CurlWebClient(MainThreadQueue& main_thread, CurlSettings settings)
    : main_thread_(&main_thread), settings_(std::move(settings)) {
    if (!settings_.ca_file.empty())
        log_info("web: a page trusts the browser's certificates only; " + settings_.ca_file +
                 " is not used");
}

CurlWebClient::~CurlWebClient() {
    for (auto it = jobs().begin(); it != jobs().end();)
        it = it->second.client == this ? jobs().erase(it) : std::next(it);
}

void CurlWebClient::get(WebRequest request, WebDone done) {
    auto guarded = life_.guard(std::move(done));
    WebDone deliver = [g = std::move(guarded)](WebResponse r) mutable { g(std::move(r)); };
    if (std::optional<WebResponse> r = refusal(settings_, request)) {
        main_thread_->post([d = std::move(deliver), r = std::move(*r)]() mutable {
            if (d) d(std::move(r));
        });
        return;
    }
    const int id = g_next_id++;
    jobs()[id] = Job{this, main_thread_, &busy_, std::move(deliver)};
    ++busy_;
    js_fetch(id, request.url.c_str(), static_cast<double>(request.max_bytes),
             static_cast<double>(request.total_timeout.count()));
}

bool CurlWebClient::wait_idle(std::chrono::milliseconds) {
    return busy_ == 0;
}

void CurlWebClient::work() {}

}  // namespace eng
