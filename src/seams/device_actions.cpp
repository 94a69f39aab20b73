/*
 * Checks application ids, extracts the scheme of an address and gives the recording double its
 * answers. open_url uses url_scheme to decide whether an address opens, then posts that answer to
 * the queue.
 */
#include "seams/device_actions.h"

#include <algorithm>

namespace eng {

namespace {
// Plain ranges, because std::isalpha depends on the locale and is undefined for negative chars.
bool ascii_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool ascii_digit(char c) {
    return c >= '0' && c <= '9';
}
}  // namespace

bool is_application_id(std::string_view id) {
    // Longer than any store allows, and it becomes part of file names.
    if (id.empty() || id.size() > 255) return false;
    int segments = 0;
    std::size_t start = 0;
    // `<=` gives a trailing dot its empty last segment: for "a." start reaches 2, the size, and
    // the id is refused. "com.example" ends with start at 12, past its size of 11, and two
    // segments.
    while (start <= id.size()) {
        std::size_t end = std::min(id.find('.', start), id.size());
        std::string_view seg = id.substr(start, end - start);
        if (seg.empty() || !ascii_letter(seg.front())) return false;
        for (char c : seg)
            if (!ascii_letter(c) && !ascii_digit(c) && c != '_') return false;
        ++segments;
        start = end + 1;
    }
    return segments >= 2;
}

std::string url_scheme(std::string_view url) {
    std::size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0 || !ascii_letter(url.front())) return {};
    std::string scheme;
    for (char c : url.substr(0, colon)) {
        if (!ascii_letter(c) && !ascii_digit(c) && c != '+' && c != '-' && c != '.') return {};
        scheme += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return scheme;
}

void RecordingDeviceActions::open_url(std::string_view url, std::function<void(bool)> done) {
    urls.emplace_back(url);
    const std::string scheme = url_scheme(url);
    // Decided before posting, so later edits to the list don't change this answer. Entries must be
    // lower case to match.
    const bool opened =
        !scheme.empty() && std::find(unhandled_schemes.begin(), unhandled_schemes.end(), scheme) ==
                               unhandled_schemes.end();
    if (done) main_thread_->post(life_.guard([done = std::move(done), opened] { done(opened); }));
}

AppLookup RecordingDeviceActions::app_installed(std::string_view application_id) {
    app_queries.emplace_back(application_id);
    auto it = apps.find(application_id);
    return it == apps.end() ? AppLookup::not_installed : it->second;
}

}  // namespace eng
