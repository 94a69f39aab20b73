/*
 * Loads an app-open ad at start and shows it when the game returns from the background, unless
 * another ad explains the return. A dismissed ad, or one that fails to present, is dropped and the
 * next load begins. The load time is kept with the ad, because its age decides whether it may
 * still be shown.
 */
#include "game/services/ad_mob_open.h"

#include <string>

#include "engine/engine.h"
#include "engine/log.h"
#include "game/records/game_context.h"
#include "game/services/ad_mob.h"
#include "game/services/global.h"

namespace tess {

namespace {
constexpr double kSecondsPerHour = 3600.0;
}  // namespace

void AdMob_Open::start() {
    if (IsInstance()) ADLoad();
}

bool AdMob_Open::IsAdAvailable() const {
    // The limit itself is excluded: an ad loaded at 100 s is available until just before 14500 s,
    // where (14500 - 100) / 3600 reaches 4.
    return ad && (engine().time() - loadTime) / kSecondsPerHour < kExpiryHours;
}

void AdMob_Open::ADLoad() {
    // A late answer for an ad that was replaced in the meantime is dropped with the old request:
    // only the newest load may hand its ad over.
    const int request = ++loadRequest_;
    seams().ads().load_app_open(
        UnitId(), eng::ScreenOrientation::portrait,
        guard([this, request](std::unique_ptr<eng::AppOpenAd> loaded,
                              std::optional<eng::AdError> error) {
            if (request != loadRequest_) return;
            if (error || !loaded) {
                isAdFailed = true;
                eng::log_info("Failed to load the ad. (reason: " +
                              (error ? error->message : std::string("no ad")) + ")");
                return;
            }
            ad = std::move(loaded);
            // Age counts from the arrival of the ad, not from the request.
            loadTime = engine().time();
        }));
}

void AdMob_Open::on_application_pause(bool paused) {
    if (!IsInstance()) return;
    eng::log_info(paused ? "True" : "False");
    if (paused) return;
    Global* g = Global::Instance();
    if (!g) return;
    // Stands before the OpenAdFlag test, so a return caused by an interstitial leaves that flag
    // for a later one.
    if (AdMob::instance && AdMob::instance->is_ad_ing) return;
    // Good for one return only: an opening banner or rewarded ad sets the flag, and it is used up
    // here.
    if (g->OpenAdFlag) {
        g->OpenAdFlag = false;
        return;
    }
    ShowAdIfAvailable(false);
}

void AdMob_Open::ShowAdIfAvailable(bool _is_intro) {
    is_intro = _is_intro;
    // An expired ad is neither shown nor replaced.
    if (!IsAdAvailable() || isShowingAd) return;
    ad->on_presented = guard([this] {
        eng::log_info("Displayed app open ad");
        isShowingAd = true;
    });
    ad->on_dismissed = guard([this] {
        eng::log_info("Closed app open ad");
        ad.reset();
        isShowingAd = false;
        ADLoad();
    });
    ad->on_failed_to_present = guard([this](const eng::AdError& error) {
        eng::log_info("Failed to present the ad (reason: " + error.message + ")");
        isAdFailed = true;
        ad.reset();
        ADLoad();
    });
    ad->on_impression_recorded = guard([] { eng::log_info("Recorded ad impression"); });
    ad->on_paid = guard([](const eng::AdValue& value) {
        eng::log_info("Received paid event. (currency: " + value.currency_code +
                      ", value: " + std::to_string(value.value_micros));
    });
    ad->show();
}

}  // namespace tess
