#pragma once
// Opening an address with the system's opener (xdg-open): the program is started with an
// argument vector, never through a shell, and only for the kinds of address the game hands out.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/main_thread.h"

namespace eng {

// Web pages and store pages (http, https, market) and nothing else: no files, no other schemes,
// no spaces, control characters or bytes outside ASCII (an address arrives percent-encoded), and
// nothing longer than any real address of ours.
bool is_openable_url(std::string_view url);

class UrlOpener {
  public:
    explicit UrlOpener(MainThreadQueue& main_thread, std::string program = "xdg-open");
    // Answers not yet given are dropped; the programs started keep running.
    ~UrlOpener();
    UrlOpener(const UrlOpener&) = delete;
    UrlOpener& operator=(const UrlOpener&) = delete;

    // `done` (may be empty) hears on the main thread whether the opener took the address: it
    // started and exited with status 0. A refused address never starts it.
    void open(std::string_view url, std::function<void(bool opened)> done);

    struct Shared;

  private:
    std::shared_ptr<Shared> shared_;
    std::string program_;
};

}  // namespace eng
