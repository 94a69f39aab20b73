#include "engine/assets.h"

#include "engine/log.h"

namespace eng {

SpriteId SpriteRegistry::id(std::string_view name) {
    if (name.empty()) return 0;
    auto it = ids_.find(std::string(name));
    if (it != ids_.end()) return it->second;
    // Taken before the push, so it is the new name's index; the first name gets 1.
    SpriteId id = static_cast<SpriteId>(names_.size());
    names_.emplace_back(name);
    ids_.emplace(std::string(name), id);
    return id;
}

std::optional<SpriteId> SpriteRegistry::find(std::string_view name) const {
    auto it = ids_.find(std::string(name));
    if (it == ids_.end()) return std::nullopt;
    return it->second;
}

const std::string& SpriteRegistry::name(SpriteId id) const {
    static const std::string none;
    if (id <= 0 || id >= count()) return none;
    return names_[static_cast<std::size_t>(id)];
}

SpriteId SpriteRegistry::add_pixels(std::string_view name, Image image) {
    const bool sized = image.width > 0 && image.height > 0 && image.width <= kMaxPixelSide &&
                       image.height <= kMaxPixelSide;
    // Four bytes per pixel: a 2 x 2 image must bring exactly 16. Checking before id() means a
    // refused image creates no handle.
    if (name.empty() || !sized ||
        image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4) {
        log_warning("sprite '" + std::string(name) + "': refusing " + std::to_string(image.width) +
                    "x" + std::to_string(image.height) + " pixels in " +
                    std::to_string(image.rgba.size()) + " bytes");
        return 0;
    }
    SpriteId sprite = id(name);
    const auto i = static_cast<std::size_t>(sprite);
    // Skipped ids get version 0, which pixels() reports as null.
    if (pixels_.size() <= i) pixels_.resize(i + 1);
    pixels_[i].image = std::move(image);
    ++pixels_[i].version;
    ++generation_;
    return sprite;
}

void SpriteRegistry::show_as(SpriteId id, SpriteId shown) {
    if (id <= 0 || id >= count() || shown < 0 || shown >= count()) return;
    const auto i = static_cast<std::size_t>(id);
    if (shown_.size() <= i) shown_.resize(i + 1);
    // Itself is stored as 0; an unchanged choice returns before the generation bump, so drawn
    // frames stay current.
    if (shown_[i] == (shown == id ? 0 : shown)) return;
    shown_[i] = shown == id ? 0 : shown;
    ++generation_;
}

const Image* SpriteRegistry::pixels(SpriteId id) const {
    const auto i = static_cast<std::size_t>(id);
    return id > 0 && i < pixels_.size() && pixels_[i].version ? &pixels_[i].image : nullptr;
}

std::uint64_t SpriteRegistry::pixels_version(SpriteId id) const {
    const auto i = static_cast<std::size_t>(id);
    return id > 0 && i < pixels_.size() ? pixels_[i].version : 0;
}

ClipId Audio::add(std::string_view name, SoundClip clip) {
    auto it = ids_.find(std::string(name));
    if (it != ids_.end()) {
        // The id stays the same, so handles already given out play the new clip.
        clips_[static_cast<std::size_t>(it->second)].clip = std::move(clip);
        return it->second;
    }
    ClipId id = static_cast<ClipId>(clips_.size());
    clips_.push_back({std::string(name), std::move(clip)});
    ids_.emplace(std::string(name), id);
    return id;
}

std::optional<ClipId> Audio::find(std::string_view name) const {
    auto it = ids_.find(std::string(name));
    if (it == ids_.end()) return std::nullopt;
    return it->second;
}

void Audio::play(ClipId id) {
    if (id <= 0 || id >= count() || !out_) return;
    const Entry& e = clips_[static_cast<std::size_t>(id)];
    out_->play(id, e.name, e.clip);
}

}  // namespace eng
