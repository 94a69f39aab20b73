#pragma once
// One of SDL's own libraries (SDL_image, SDL_mixer), mapped on its first use rather than with the
// program, and its entry points by name. Without the library every lookup fails the way the
// library's own calls fail: null, with an SDL error that names what is missing.
#include <SDL.h>

#include <cstring>
#include <mutex>
#include <string>

namespace eng {

class LazyLibrary {
  public:
    // `what` is the library's name, "SDL_mixer".
    constexpr explicit LazyLibrary(const char* what) : what_(what) {}

    template <class F>
    F* entry(const char* name) {
        void* lib = handle();
        if (!lib) {
            SDL_SetError("%s is not installed (%s)", what_, file().c_str());
            return nullptr;
        }
        return reinterpret_cast<F*>(SDL_LoadFunction(lib, name));
    }

  private:
    // SDL 2's build of it under the platform's name for a shared library:
    // "libSDL2_mixer-2.0.so.0" for SDL_mixer.
    std::string file() const {
        const char* rest = std::strchr(what_, '_');
#if defined(_WIN32)
        return std::string("SDL2") + rest + ".dll";
#elif defined(__APPLE__)
        return std::string("libSDL2") + rest + "-2.0.0.dylib";
#else
        return std::string("libSDL2") + rest + "-2.0.so.0";
#endif
    }
    void* handle() {
        // The decoder threads may ask at the same moment: mapped once, by whichever asks first.
        std::call_once(once_, [this] { handle_ = SDL_LoadObject(file().c_str()); });
        return handle_;
    }
    const char* what_;
    std::once_flag once_;
    void* handle_ = nullptr;
};

}  // namespace eng
