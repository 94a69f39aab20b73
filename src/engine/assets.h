#pragma once
// Named handles for sprites and sound clips. The scene designer names them; a backend gives them
// pixels or samples. Headless runs keep only the names (and any data the game generated).
#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/math.h"
#include "engine/media.h"
#include "engine/node.h"

namespace eng {

class SpriteRegistry {
  public:
    SpriteRegistry() { names_.emplace_back(); }  // id 0 is "no sprite"
    SpriteId id(std::string_view name);          // creates the handle on first use
    std::optional<SpriteId> find(std::string_view name) const;
    const std::string& name(SpriteId id) const;
    int count() const { return static_cast<int>(names_.size()); }

    // Pixels made at run time (a downloaded picture): the sprite of that name shows them from the
    // next drawn frame on, in place of any file. Giving a name new pixels replaces the old ones.
    // Main thread only. Pixels that do not match their size, or larger than kMaxPixelSide a side,
    // are refused with a warning: 0, and the sprite keeps what it had.
    SpriteId add_pixels(std::string_view name, Image image);
    static constexpr int kMaxPixelSide = 8192;
    // Null for a sprite that comes from a file.
    const Image* pixels(SpriteId id) const;
    // Bumps with every add_pixels for that sprite; backends compare it with what they uploaded.
    std::uint64_t pixels_version(SpriteId id) const;
    // Bumps with every add_pixels and show_as: a frame drawn before it is out of date.
    std::uint64_t pixels_generation() const { return generation_; }

    // Draws `id` with the picture of `shown` from the next frame on, wherever `id` is used (a
    // second set of art); `shown` 0 or `id` itself draws its own again. Unknown ids are ignored.
    void show_as(SpriteId id, SpriteId shown);
    // The sprite whose picture `id` draws.
    SpriteId shown(SpriteId id) const {
        const auto i = static_cast<std::size_t>(id);
        return id > 0 && i < shown_.size() && shown_[i] ? shown_[i] : id;
    }

  private:
    struct Pixels {
        Image image;
        std::uint64_t version = 0;  // 0: none given
    };
    std::vector<std::string> names_;
    std::unordered_map<std::string, SpriteId> ids_;
    std::vector<Pixels> pixels_;   // by id, grown as sprites get pixels
    std::vector<SpriteId> shown_;  // by id, grown as sprites are shown as others; 0: itself
    std::uint64_t generation_ = 0;
};

using ClipId = int;  // 0 means no clip

// Where played clips go: the desktop's mixer, or a recorder in headless runs and tests.
class AudioOut {
  public:
    virtual ~AudioOut() = default;
    virtual void play(ClipId id, const std::string& name, const SoundClip& clip) = 0;
};

// Counts what is played, by clip name, and keeps only the last few names in order: a headless
// run of any length holds the same few bytes.
class RecordingAudioOut final : public AudioOut {
  public:
    static constexpr std::size_t kRecent = 16;

    void play(ClipId, const std::string& name, const SoundClip&) override {
        ++total_;
        auto it = by_name_.find(name);
        if (it == by_name_.end()) it = by_name_.emplace(name, 0).first;
        ++it->second;
        ring_[static_cast<std::size_t>(total_ % kRecent)] = name;  // reuses the string's buffer
    }
    long long total() const { return total_; }
    long long count(std::string_view name) const {
        auto it = by_name_.find(name);
        return it == by_name_.end() ? 0 : it->second;
    }
    // The last kRecent clips played, oldest first.
    std::vector<std::string> recent() const {
        std::vector<std::string> out;
        const long long n = std::min<long long>(total_, static_cast<long long>(kRecent));
        for (long long i = total_ - n + 1; i <= total_; ++i)
            out.push_back(ring_[static_cast<std::size_t>(i % kRecent)]);
        return out;
    }
    void clear() {
        total_ = 0;
        by_name_.clear();
    }

  private:
    long long total_ = 0;
    std::map<std::string, long long, std::less<>> by_name_;
    std::array<std::string, kRecent> ring_;
};

class Audio {
  public:
    Audio() { clips_.emplace_back(); }
    ClipId add(std::string_view name, SoundClip clip = {});
    std::optional<ClipId> find(std::string_view name) const;
    const std::string& name(ClipId id) const { return clips_[static_cast<std::size_t>(id)].name; }
    const SoundClip& clip(ClipId id) const { return clips_[static_cast<std::size_t>(id)].clip; }
    int count() const { return static_cast<int>(clips_.size()); }
    void play(ClipId id);
    void set_output(AudioOut* out) { out_ = out; }
    AudioOut* output() const { return out_; }

  private:
    struct Entry {
        std::string name;
        SoundClip clip;
    };
    std::vector<Entry> clips_;
    std::unordered_map<std::string, ClipId> ids_;
    AudioOut* out_ = nullptr;
};

// An audio source on a scene object: plays clips once, overlapping whatever still sounds.
class AudioSource {
  public:
    AudioSource() = default;
    explicit AudioSource(Audio& audio) : audio_(&audio) {}
    void play_one_shot(ClipId clip) const {
        if (audio_ && clip) audio_->play(clip);
    }

  private:
    Audio* audio_ = nullptr;
};

}  // namespace eng
