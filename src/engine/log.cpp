/*
 * Sends each line to one place: the newest LogCapture if one is alive, otherwise a standard
 * stream, as the quiet and silent flags allow. log_write() makes that choice for both levels.
 */
#include "engine/log.h"

#include <cstdio>

namespace eng {
namespace {
// The headless runs keep stdout for their summary lines; the page's console tells a plain line
// (its stdout) from a warning (its stderr) by the stream.
std::FILE* plain_lines() {
#if defined(__EMSCRIPTEN__)
    return stdout;
#else
    return stderr;
#endif
}
LogCapture* g_capture = nullptr;
bool g_quiet = false;
bool g_silent = false;
}  // namespace

LogCapture::LogCapture() : previous_(g_capture) {
    g_capture = this;
}
// Captures form a stack through previous_, so they must end newest first; otherwise g_capture
// could be set back to one already destroyed.
LogCapture::~LogCapture() {
    g_capture = previous_;
}

bool LogCapture::contains(std::string_view fragment) const {
    return count(fragment) > 0;
}

// Counts lines, not occurrences: a line holding the fragment twice adds one. An empty fragment
// matches every line.
int LogCapture::count(std::string_view fragment) const {
    int n = 0;
    for (const auto& line : lines_)
        if (line.text.find(fragment) != std::string::npos) ++n;
    return n;
}

bool LogCapture::has_warning(std::string_view fragment) const {
    for (const auto& line : lines_)
        if (line.level == LogLevel::warning && line.text.find(fragment) != std::string::npos)
            return true;
    return false;
}

void log_write(LogLevel level, std::string_view text) {
    if (g_capture) {
        g_capture->lines_.push_back({level, std::string(text)});
        return;
    }
    if (g_silent) return;
    if (level == LogLevel::warning) {
        // A string_view need not end in a zero byte, so the length is passed as the precision,
        // which printf takes as an int.
        std::fprintf(stderr, "warning: %.*s\n", static_cast<int>(text.size()), text.data());
    } else if (!g_quiet) {
        std::fprintf(plain_lines(), "%.*s\n", static_cast<int>(text.size()), text.data());
    }
}

void log_info(std::string_view text) {
    log_write(LogLevel::info, text);
}
void log_warning(std::string_view text) {
    log_write(LogLevel::warning, text);
}
void set_log_quiet(bool quiet) {
    g_quiet = quiet;
}
void set_log_silent(bool silent) {
    g_silent = silent;
}

}  // namespace eng
