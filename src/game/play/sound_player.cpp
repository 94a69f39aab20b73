/*
 * Plays clips one-shot through sound_obj while Entity::IsSound is true, finding them by kind in
 * the sound table or, for the panels, by member.
 */
#include "game/play/sound_player.h"

#include "game/play/sounds.h"
#include "game/records/entity.h"

namespace tess {

void SoundPlayer::PlaySound(std::string_view kind) {
    if (!Entity::IsSound) return;
    // An unknown or empty kind gives null and stays silent.
    if (const SoundDef* sound = SoundOfKind(kind)) sound_obj.play_one_shot(this->*(sound->member));
}

void SoundPlayer::PlayWood1() {
    if (Entity::IsSound) sound_obj.play_one_shot(audio_clip_wood1);
}

void SoundPlayer::PlayWood2() {
    if (Entity::IsSound) sound_obj.play_one_shot(audio_clip_wood2);
}

void SoundPlayer::PlayLeather() {
    if (Entity::IsSound) sound_obj.play_one_shot(audio_clip_leather);
}

}  // namespace tess
