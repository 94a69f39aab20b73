#pragma once
// Every sound clip of the game, made at start-up from wood, leather and mallet models.
#include <string>
#include <vector>

#include "engine/media.h"

namespace tess {

struct NamedClip {
    std::string name;
    eng::SoundClip clip;
};

// The full clip set: one clip per row of the sound table, named as the row says.
// Deterministic: the same rate always yields the same samples. A rate outside
// 8000..192000 Hz is logged and replaced by 44100.
std::vector<NamedClip> synthesize_sounds(int sample_rate = 44100);

}  // namespace tess
