#include "engine/log.h"
#include "host/sdl/sdl_internal.h"

namespace eng {

namespace {
constexpr int kFrequency = 44100;

// ALSA writes its own lines to stderr when there is no sound card ("cannot find card '0'" and
// half a dozen more); the player gets one line of ours instead. SDL maps the library by name
// when its audio starts, so a handler set on our own mapping of it is the one SDL's copy uses.
// The mapping is kept for the run so the handler stays set across reopenings.
#if defined(__linux__)
void quiet_alsa_errors(const char*, int, const char*, int, const char*, ...) {}
#endif

void silence_alsa() {
#if defined(__linux__)
    static const bool done = [] {
        void* lib = SDL_LoadObject("libasound.so.2");
        if (!lib) return false;  // no ALSA: nothing to silence
        using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
        auto* set =
            reinterpret_cast<int (*)(Handler)>(SDL_LoadFunction(lib, "snd_lib_error_set_handler"));
        if (set) set(quiet_alsa_errors);
        return true;
    }();
    (void)done;
#endif
}
constexpr int kChunkFrames = 1024;  // ~23 ms: low enough for taps, safe from underruns
constexpr int kChannels = 32;       // one-shots overlap freely
}  // namespace

MixerOut::~MixerOut() {
    if (!open_) return;
    Mix_HaltChannel(-1);
    for (Chunk& c : chunks_)
        release(c);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool MixerOut::open(std::string& error) {
    if (open_) return true;
    silence_alsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        return false;
    }
    if (Mix_OpenAudio(kFrequency, AUDIO_S16SYS, 2, kChunkFrames) != 0) {
        error = Mix_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    Mix_QuerySpec(&frequency_, &format_, &channels_);
    Mix_AllocateChannels(kChannels);
    // Clips peak near -3 dBFS and a line clear starts two at once: leave headroom for overlaps.
    Mix_Volume(-1, MIX_MAX_VOLUME * 7 / 10);
    open_ = true;
    return true;
}

void MixerOut::release(Chunk& c) {
    if (c.chunk) Mix_FreeChunk(c.chunk);  // also stops channels still playing it
    c.chunk = nullptr;
    c.pcm.clear();
    c.pcm.shrink_to_fit();
}

MixerOut::Chunk* MixerOut::prepare(ClipId id, const std::string& name, const SoundClip& clip) {
    if (!open_ || id <= 0) return nullptr;
    if (static_cast<std::size_t>(id) >= chunks_.size())
        chunks_.resize(static_cast<std::size_t>(id) + 1);
    Chunk& c = chunks_[static_cast<std::size_t>(id)];
    // Audio::add may replace a clip's samples under the same id.
    bool same = c.source == clip.samples.data() && c.source_samples == clip.samples.size() &&
                c.source_rate == clip.sample_rate;
    if (same && (c.chunk || c.bad)) return c.chunk ? &c : nullptr;
    release(c);
    c.source = clip.samples.data();
    c.source_samples = clip.samples.size();
    c.source_rate = clip.sample_rate;
    c.bad = true;
    if (clip.samples.empty()) {
        log_warning("sound '" + name + "' has no samples; it stays silent");
        return nullptr;
    }
    if (clip.sample_rate < 1000 || clip.sample_rate > 384000) {
        log_warning("sound '" + name + "': unusable sample rate " +
                    std::to_string(clip.sample_rate) + "; it stays silent");
        return nullptr;
    }
    std::string why;
    if (!convert_(clip, format_, channels_, frequency_, c.pcm, why) || c.pcm.empty()) {
        c.pcm.clear();
        return conversion_failed(c, name, why.empty() ? "no audio came out" : why);
    }
    c.chunk = Mix_QuickLoad_RAW(c.pcm.data(), static_cast<Uint32>(c.pcm.size()));
    if (!c.chunk) {
        c.pcm.clear();
        return conversion_failed(c, name, Mix_GetError());
    }
    c.bad = false;
    if (conversion_failing_) {
        conversion_failing_ = false;
        log_info("sound '" + name + "' is ready after a retry");
    }
    return &c;
}

// Not the clip's fault, so not final: forget the source so the next play tries again.
MixerOut::Chunk* MixerOut::conversion_failed(Chunk& c, const std::string& name,
                                             const std::string& why) {
    c.bad = false;
    c.source = nullptr;
    c.source_samples = 0;
    conversion_failing_ = true;
    if (!conversion_warned_) {
        conversion_warned_ = true;
        log_warning("sound '" + name + "' cannot be prepared for the audio device (" + why +
                    "); sounds that fail like this are tried again each time they play");
    }
    return nullptr;
}

bool sdl_convert_clip(const SoundClip& clip, SDL_AudioFormat format, int channels, int frequency,
                      std::vector<std::uint8_t>& pcm, std::string& why) {
    pcm.clear();
    SDL_AudioStream* stream = SDL_NewAudioStream(AUDIO_S16SYS, 1, clip.sample_rate, format,
                                                 static_cast<Uint8>(channels), frequency);
    if (!stream) {
        why = SDL_GetError();
        return false;
    }
    int put = SDL_AudioStreamPut(stream, clip.samples.data(),
                                 static_cast<int>(clip.samples.size() * sizeof(std::int16_t)));
    int flushed = put == 0 ? SDL_AudioStreamFlush(stream) : -1;
    int available = flushed == 0 ? SDL_AudioStreamAvailable(stream) : 0;
    if (available > 0) {
        pcm.resize(static_cast<std::size_t>(available));
        int got = SDL_AudioStreamGet(stream, pcm.data(), available);
        pcm.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    }
    if (pcm.empty()) why = SDL_GetError();
    SDL_FreeAudioStream(stream);
    return !pcm.empty();
}

void MixerOut::load(const Audio& audio) {
    for (ClipId id = 1; id < audio.count(); ++id)
        prepare(id, audio.name(id), audio.clip(id));
}

void MixerOut::play(ClipId id, const std::string& name, const SoundClip& clip) {
    Chunk* c = prepare(id, name, clip);
    if (!c) return;
    if (Mix_PlayChannel(-1, c->chunk, 0) >= 0) return;
    // Every channel busy: the oldest sound has mostly faded; give its channel to the new one.
    int oldest = Mix_GroupOldest(-1);
    if (oldest < 0) return;
    Mix_HaltChannel(oldest);
    Mix_PlayChannel(oldest, c->chunk, 0);
}

int MixerOut::playing() const {
    return open_ ? Mix_Playing(-1) : 0;
}

}  // namespace eng
