#pragma once
// What differs between the standard libraries the game is built with, in one place. The browser
// build's libc++ still keeps coroutines under <experimental/coroutine> and has no worker threads
// (a page would need cross-origin isolation for them); everything else sees the standard names.
#include <future>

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
