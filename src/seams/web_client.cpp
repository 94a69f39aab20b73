/*
 * Plays the web from a table of scripted answers, with no network behind it. A request is looked
 * up as it is asked, then recorded, and its callback is either posted to the main-thread queue or
 * kept in held_ until release() posts it. Both routes wrap the callback in the client's lifetime
 * guard, so a change to one belongs in the other.
 */
#include "seams/web_client.h"

#include <utility>

namespace eng {

std::string_view web_error_name(WebError error) {
    switch (error) {
        case WebError::none:
            return "none";
        case WebError::refused:
            return "refused";
        case WebError::unreachable:
            return "unreachable";
        case WebError::insecure:
            return "insecure";
        case WebError::timed_out:
            return "timed out";
        case WebError::too_large:
            return "too large";
        case WebError::http_status:
            return "http status";
        case WebError::failed:
            return "failed";
    }
    return "failed";
}

void RecordingWebClient::serve(std::string url, std::string body) {
    answers[std::move(url)] = WebResponse{.status = 200, .body = std::move(body)};
}

WebResponse RecordingWebClient::answer(const WebRequest& request) const {
    auto it = answers.find(request.url);
    if (it == answers.end())
        return {.error = WebError::unreachable, .message = "nothing serves " + request.url};
    WebResponse r = it->second;
    // A body of exactly max_bytes still passes. One byte more gives too_large, which keeps the
    // status but carries no body.
    if (r.ok() && r.body.size() > request.max_bytes)
        return {.error = WebError::too_large, .status = r.status, .message = "over the limit"};
    return r;
}

void RecordingWebClient::get(WebRequest request, WebDone done) {
    // Looked up first, because the next line moves the request and its url away.
    WebResponse response = answer(request);
    requests.push_back(std::move(request));
    if (!done) return;
    if (hold) {
        held_.push_back({std::move(response), std::move(done)});
        return;
    }
    main_thread_->post(
        life_.guard([r = std::move(response), d = std::move(done)]() mutable { d(std::move(r)); }));
}

int RecordingWebClient::release() {
    std::vector<Held> out;
    // The swap leaves held_ empty, so a second release() posts nothing twice.
    out.swap(held_);
    for (auto& h : out)
        main_thread_->post(life_.guard(
            [r = std::move(h.response), d = std::move(h.done)]() mutable { d(std::move(r)); }));
    return static_cast<int>(out.size());
}

}  // namespace eng
