#pragma once
// The game controller's sounds: one source, the clips the scene designer fills from the sound
// table (sounds.h), and the calls that play them while the sound is on.
#include <string_view>

#include "engine/assets.h"

namespace tess {

class SoundPlayer {
  public:
    eng::AudioSource sound_obj;
    eng::ClipId audio_clip_button = 0, audio_clip_block_appear = 0, audio_clip_block_lay = 0,
                audio_clip_block_remove1 = 0, audio_clip_block_remove_effect1 = 0,
                audio_clip_block_remove_effect2 = 0, audio_clip_block_remove_effect3 = 0,
                audio_clip_block_remove_effect4 = 0, audio_clip_block_remove_effect5 = 0,
                audio_clip_score = 0, audio_clip_game_over = 0, audio_clip_new_record = 0,
                audio_clip_new_mark1 = 0, audio_clip_new_mark2 = 0, audio_clip_popup_small = 0,
                audio_clip_wood1 = 0, audio_clip_wood2 = 0, audio_clip_leather = 0;

    void PlaySound(std::string_view kind);
    void PlayWood1();
    void PlayWood2();
    void PlayLeather();
};

}  // namespace tess
