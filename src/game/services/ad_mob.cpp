/*
 * Shows the loaded interstitial or, with none ready, only starts a load; closing an ad fetches the
 * next one. The flag is_ad_ing rises on opening and falls 0.5 s after closing, and AdMob_Open
 * reads it to hold back its own ad.
 */
#include "game/services/ad_mob.h"

#include "engine/engine.h"
#include "game/records/game_context.h"

namespace tess {

void AdMob::ADLoad(int /*idx*/) {
    interstitial.reset();
    interstitial = seams().ads().create_interstitial(UnitId());
    interstitial->on_closed = guard([this] { EventAdClose(); });
    interstitial->on_loaded = guard([this] { load_fail_count = 0; });
    interstitial->on_opening = guard([this] { is_ad_ing = true; });
    // A failed load is not retried: the next show request loads again.
    interstitial->load();
}

void AdMob::ShowAd() {
    invoke(0.1f, [this] { IntervalShow(); });
}

void AdMob::IntervalShow() {
    if (holdShows.running()) {
        start_routine("IntervalShow", ShowAfterHold());
        return;
    }
    if (interstitial && interstitial->is_loaded())
        interstitial->show();
    else
        ADLoad(0);
}

void AdMob::EventAdClose() {
    start_routine("WaitCloseFlag", WaitCloseFlag());
    ADLoad(0);
}

eng::Routine AdMob::ShowAfterHold() {
    // Waits on a copy, since HoldShowsFor may replace the field meanwhile; IntervalShow then
    // checks the hold afresh.
    const eng::RoutineHandle busy = holdShows;
    co_await busy;
    IntervalShow();
}

eng::Routine AdMob::WaitCloseFlag() {
    co_await eng::wait(0.5);
    is_ad_ing = false;
}

}  // namespace tess
