#pragma once
// A shared library mapped on its first use rather than with the program, and its entry points
// by name. Without the library every lookup fails the way the library's own calls fail: null,
// with an SDL error that names what is missing.
#include <SDL.h>

#include <mutex>

namespace eng {

class LazyLibrary {
  public:
    // `file` is the library's file name; `what` names it in the error ("SDL_mixer").
    constexpr LazyLibrary(const char* file, const char* what) : file_(file), what_(what) {}

    template <class F>
    F* entry(const char* name) {
        void* lib = handle();
        if (!lib) {
            SDL_SetError("%s is not installed (%s)", what_, file_);
            return nullptr;
        }
        return reinterpret_cast<F*>(SDL_LoadFunction(lib, name));
    }

  private:
    void* handle() {
        // The decoder threads may ask at the same moment: mapped once, by whichever asks first.
        std::call_once(once_, [this] { handle_ = SDL_LoadObject(file_); });
        return handle_;
    }
    const char* file_;
    const char* what_;
    std::once_flag once_;
    void* handle_ = nullptr;
};

}  // namespace eng
