#pragma once
// Every sound clip of the game, made at start-up from wood, leather and mallet models.
#include <concepts>
#include <span>
#include <string>
#include <vector>

#include "engine/media.h"

namespace tess {

// How the synthesiser makes a clip.
enum class SoundRecipe {
    button,
    block_appear,
    block_lay,
    block_remove,
    remove_effect,  // one per size of clear, by `level`
    score_tick,
    game_over,
    new_record,
    new_mark_sparkle,
    new_mark_stamp,
    popup_small,
    wood_panel,
    wood_plate,
    leather,
};

// What the synthesiser reads of a row of the game's sound table.
struct ClipRecipe {
    const char* clip;  // the clip's name in the engine's audio
    SoundRecipe recipe;
    int level = 0;  // remove effects: lines cleared at once, the last also for more
};

struct NamedClip {
    std::string name;
    eng::SoundClip clip;
};

// `sample_rate` if the synthesiser can use it; otherwise logged and replaced by 44100. The
// usable rates are 8000..192000 Hz.
int usable_sample_rate(int sample_rate);
// One clip, at a usable rate. Deterministic: the same rate always yields the same samples.
eng::SoundClip synthesize_clip(const ClipRecipe& recipe, int sample_rate);

// The full clip set: one clip per row of the sound table, named as the row says.
template <std::derived_from<ClipRecipe> Row>
std::vector<NamedClip> synthesize_sounds(std::span<const Row> table, int sample_rate = 44100) {
    sample_rate = usable_sample_rate(sample_rate);
    std::vector<NamedClip> clips;
    clips.reserve(table.size());
    for (const ClipRecipe& row : table)
        clips.push_back({row.clip, synthesize_clip(row, sample_rate)});
    return clips;
}

}  // namespace tess
