/*
 * Fetches https addresses on worker threads and hands the answers back through the main thread's
 * queue. get() wraps the callback and either posts a refusal or queues a Job; a worker in work()
 * takes the job, runs fetch() and posts the result. mutex_ guards queue_ and busy_; stopping_ is
 * written under it too, but is atomic so that a running transfer can read it without the lock.
 * fetch() follows redirects itself and turns libcurl's result into a WebError through error_of().
 */
#include "host/curl/curl_web_client.h"

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string_view>
#include <utility>

#include "engine/log.h"

namespace eng {

namespace {
// Without this call curl_easy_init would do the global set-up on first use, perhaps from several
// workers at once. The constructor runs it before starting a thread, and the flag lets several
// clients share the one call.
void init_curl_once() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// What one hop shares with libcurl's callbacks through their user pointers. stop points at the
// client's stopping_ and must be set before the transfer starts, as on_progress reads it
// unchecked.
struct Transfer {
    std::string body;
    std::size_t max_bytes = 0;
    bool too_large = false;
    const std::atomic<bool>* stop = nullptr;
};

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    // body never grows past max_bytes, so the subtraction cannot wrap. With a limit of 1000 and
    // 900 bytes held, a chunk of 100 is kept and one of 101 ends the transfer.
    if (n > t->max_bytes - t->body.size()) {
        t->too_large = true;
        return 0;  // anything short of n ends the transfer
    }
    t->body.append(data, n);
    return n;
}

// A nonzero result makes libcurl abort the transfer. It calls this while no data arrives too, so a
// stalled download also notices that the client is stopping.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Transfer*>(user)->stop->load() ? 1 : 0;
}

WebError error_of(CURLcode code, const Transfer& t) {
    // Asked first: when on_body cuts a transfer short, libcurl reports a write error, which the
    // switch below would turn into a plain failure.
    if (t.too_large) return WebError::too_large;
    switch (code) {
        case CURLE_OK:
            return WebError::none;
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_URL_MALFORMAT:
        case CURLE_TOO_MANY_REDIRECTS:
            return WebError::refused;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_CONNECT:
            return WebError::unreachable;
        case CURLE_OPERATION_TIMEDOUT:
            return WebError::timed_out;
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
            return WebError::insecure;
        case CURLE_FILESIZE_EXCEEDED:
            return WebError::too_large;
        default:
            return WebError::failed;
    }
}

// Debian's system certificates, kept in use when an extra file is named.
constexpr const char* kSystemCertFolder = "/etc/ssl/certs";

// Scheme, host and port of an address ("https://promo.example:443"); empty when it does not parse.
std::string origin_of(const std::string& url) {
    CURLU* u = curl_url();
    if (!u) return {};
    std::string out;
    char* scheme = nullptr;
    char* host = nullptr;
    char* port = nullptr;
    if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
        out = std::string(scheme) + "://" + host + ":" + port;
        for (char& c : out)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    // curl_free accepts null, so this also serves when the chain above stopped halfway.
    curl_free(scheme);
    curl_free(host);
    curl_free(port);
    curl_url_cleanup(u);
    return out;
}

// An address from outside, fit for a log line: cut short, nothing unprintable.
std::string printable(std::string_view text) {
    constexpr std::size_t kMax = 120;
    std::string out;
    for (char c : text.substr(0, kMax))
        out += (c >= 0x20 && c < 0x7f) ? c : '?';
    if (text.size() > kMax) out += "...";
    return out;
}

bool is_redirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// One download, redirects followed by hand: libcurl would follow one to any host, and a
// redirect may only lead elsewhere on the server that was asked (same scheme, host and port).
WebResponse fetch(const WebRequest& rq, const CurlSettings& settings,
                  const std::atomic<bool>& stop) {
    WebResponse r;
    CURL* curl = curl_easy_init();
    if (!curl) {
        r.error = WebError::failed;
        r.message = "no transfer handle";
        return r;
    }
    char why[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, why);
    // Keeps libcurl from using signals for its timeouts, which does not work with several threads
    // transferring at once.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_SSLVERSION, CURL_SSLVERSION_TLSv1_2);
    if (!settings.ca_file.empty()) {
        curl_easy_setopt(curl, CURLOPT_CAINFO, settings.ca_file.c_str());
        curl_easy_setopt(curl, CURLOPT_CAPATH, kSystemCertFolder);
    }
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(rq.connect_timeout.count()));
    // Ends a download early when the server announces a length over the limit; on_body counts the
    // bytes that really arrive, for answers that announce none.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(rq.max_bytes));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
    // Progress calls are off by default, and without them on_progress would never run and a stop
    // would have to wait for the transfer to end.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, on_progress);
    if (!settings.user_agent.empty())
        curl_easy_setopt(curl, CURLOPT_USERAGENT, settings.user_agent.c_str());

    const std::string origin = origin_of(rq.url);
    const auto deadline = std::chrono::steady_clock::now() + rq.total_timeout;
    std::string url = rq.url;
    Transfer t;
    CURLcode code = CURLE_OK;
    long status = 0;
    for (int hops = 0;; ++hops) {
        // Each hop starts with an empty body, so a redirect's own page neither ends up in the
        // answer nor uses up the limit of the next hop.
        t = Transfer{};
        t.max_bytes = rq.max_bytes;
        t.stop = &stop;
        why[0] = '\0';
        // The total timeout covers the redirects too.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // Must be caught here, since libcurl takes a timeout of 0 as no timeout at all. With 10
        // seconds in total and 4 spent on the first hop, the second gets 6.
        if (left.count() <= 0) {
            code = CURLE_OPERATION_TIMEDOUT;
            break;
        }
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
        code = curl_easy_perform(curl);
        status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        char* next = nullptr;
        // With following switched off, libcurl still works out the absolute address a redirect
        // points to. A redirect status without one leaves next null and ends up below as an
        // http_status error.
        if (code != CURLE_OK || !is_redirect(status) ||
            curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &next) != CURLE_OK || !next)
            break;
        // hops counts the redirects already followed: with a maximum of 3, up to four requests go
        // out, and a redirect from the fourth is refused.
        if (hops == settings.max_redirects) {
            r.error = WebError::refused;
            r.message = "more than " + std::to_string(settings.max_redirects) + " redirects";
            break;
        }
        // Compared with the first address, not the previous hop. An origin that did not parse is
        // refused outright, or two empty strings would count as the same server.
        if (origin.empty() || origin_of(next) != origin) {
            r.error = WebError::refused;
            r.message = "a redirect to another server is not followed: " + printable(next);
            break;
        }
        url = next;
    }
    curl_easy_cleanup(curl);
    // A refused redirect leaves code at CURLE_OK, so going on would replace its error and message
    // with those for a 3xx status.
    if (r.error != WebError::none) return r;
    r.status = static_cast<int>(status);
    r.error = error_of(code, t);
    if (r.error == WebError::too_large) {
        r.message = "the answer is over " + std::to_string(rq.max_bytes) + " bytes";
    } else if (r.error != WebError::none) {
        // The error buffer may stay empty, as when the deadline passes between hops; the code's
        // general text stands in then.
        r.message = why[0] ? why : curl_easy_strerror(code);
    } else if (status != 200) {
        r.error = WebError::http_status;
        r.message = "the server answered " + std::to_string(status);
    } else {
        r.body = std::move(t.body);
    }
    return r;
}
}  // namespace

// Owned by queue_ as a raw pointer until a worker takes it into a unique_ptr, or the destructor
// deletes it unstarted.
struct CurlWebClient::Job {
    WebRequest request;
    WebDone done;  // guarded on the main thread when asked
};

CurlWebClient::CurlWebClient(MainThreadQueue& main_thread, CurlSettings settings)
    : main_thread_(&main_thread), settings_(std::move(settings)) {
    if (settings_.offline) return;  // nothing will be fetched: no workers
    init_curl_once();
    const int n = settings_.workers > 0 ? settings_.workers : 1;
    for (int i = 0; i < n; ++i)
        workers_.emplace_back([this] { work(); });
}

CurlWebClient::~CurlWebClient() {
    {
        // Set under the lock so that a worker cannot test the condition, miss the change and then
        // sleep through the notification. Jobs still queued are deleted without their callbacks
        // being called.
        std::lock_guard lock(mutex_);
        stopping_ = true;
        for (Job* job : queue_)
            delete job;
        queue_.clear();
    }
    wake_.notify_all();
    for (auto& t : workers_)
        t.join();
}

void CurlWebClient::get(WebRequest request, WebDone done) {
    // The guard is made here, on the main thread: a client gone before the answer lands drops it.
    auto guarded = life_.guard(std::move(done));
    auto* job = new Job{std::move(request),
                        [g = std::move(guarded)](WebResponse r) mutable { g(std::move(r)); }};
    // Answered through the queue, so the callback never runs inside get(). An offline client has
    // no workers, so its requests must all end here.
    if (std::optional<WebResponse> r = refusal(settings_, job->request)) {
        main_thread_->post([d = std::move(job->done), r = std::move(*r)]() mutable {
            if (d) d(std::move(r));
        });
        delete job;
        return;
    }
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(job);
    }
    wake_.notify_one();
}

bool CurlWebClient::wait_idle(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // work() takes a job off the queue and raises busy_ under one lock, so a job between the two
    // is never mistaken for idleness.
    return idle_.wait_for(lock, timeout, [this] { return queue_.empty() && busy_ == 0; });
}

void CurlWebClient::work() {
    for (;;) {
        std::unique_ptr<Job> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            // Tested before the queue is touched, as the condition also holds when stopping with
            // nothing queued.
            if (stopping_) return;
            job.reset(queue_.front());
            queue_.pop_front();
            ++busy_;
        }
        WebResponse r = fetch(job->request, settings_, stopping_);
        {
            // Checking and posting under the lock means nothing is posted once the destructor has
            // set stopping_. busy_ drops only after the post, so wait_idle() cannot return true
            // before the answer is in the main thread's queue.
            std::lock_guard lock(mutex_);
            if (!stopping_)
                main_thread_->post([d = std::move(job->done), r = std::move(r)]() mutable {
                    if (d) d(std::move(r));
                });
            --busy_;
        }
        idle_.notify_all();
    }
}

}  // namespace eng
