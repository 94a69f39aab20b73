#pragma once
// What differs between the standard libraries the game is built with, in one place. The browser
// build's libc++ still keeps coroutines under <experimental/coroutine>, has no floating-point
// <charconv>, no std::bit_cast and no worker threads (a page would need cross-origin isolation for
// them); everything else sees the standard names. The browser build includes this header in every
// file.
#include <bit>
#include <charconv>
#include <future>
#include <type_traits>

#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace std {
#if !defined(__cpp_lib_bit_cast)
template <class To, class From>
requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> &&
         is_trivially_copyable_v<From>) constexpr To bit_cast(const From& from) noexcept {
    return __builtin_bit_cast(To, from);
}
#endif

// The shortest text that reads back as the same float, as the standard's own does.
inline to_chars_result to_chars(char* first, char* last, float value) {
    char buf[32];
    int n = 0;
    for (int digits = 1; digits <= 9; ++digits) {
        n = std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(value));
        if (std::strtof(buf, nullptr) == value) break;
    }
    if (n < 0 || n > last - first) return {last, errc::value_too_large};
    std::memcpy(first, buf, static_cast<size_t>(n));
    return {first + n, errc{}};
}

// Like the standard's: no leading blanks or '+', and `value` is left alone on failure.
inline from_chars_result from_chars(const char* first, const char* last, float& value) {
    char buf[64];
    const size_t n = static_cast<size_t>(last - first) < sizeof buf - 1
                         ? static_cast<size_t>(last - first)
                         : sizeof buf - 1;
    if (n == 0 || first[0] == '+' || first[0] == ' ' || first[0] == '\t' || first[0] == '\n')
        return {first, errc::invalid_argument};
    std::memcpy(buf, first, n);
    buf[n] = '\0';
    char* end = nullptr;
    errno = 0;
    const float v = std::strtof(buf, &end);
    if (end == buf) return {first, errc::invalid_argument};
    if (errno == ERANGE) return {first + (end - buf), errc::result_out_of_range};
    value = v;
    return {first + (end - buf), errc{}};
}
}  // namespace std
#endif

namespace eng {

#if defined(__EMSCRIPTEN__)
inline constexpr bool kThreads = false;
#else
inline constexpr bool kThreads = true;
#endif

// For work that may go to another thread: there, when the platform has threads; else it runs
// when its result is first asked for.
inline constexpr std::launch kBackground = kThreads ? std::launch::async : std::launch::deferred;

}  // namespace eng
