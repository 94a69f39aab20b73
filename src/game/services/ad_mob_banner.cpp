#include "game/services/ad_mob_banner.h"

#include "engine/engine.h"
#include "game/records/game_context.h"
#include "game/services/global.h"

namespace tess {

namespace {
// True when the network is reachable; without a Global there is nobody to ask, so no.
bool Online() {
    Global* g = Global::Instance();
    return g && !g->NetwordTest(false);
}
}  // namespace

void AdMob_Banner::RequestBanner() {
    bannerView.reset();
    eng::AdClient& ads = seams().ads();
    eng::AdSize size = ads.anchored_adaptive_banner_size(eng::AdSize::kFullWidth);
    bannerView = ads.create_banner(UnitId(), size, eng::AdPosition::bottom);
    bannerView->on_loaded = guard([] {});
    bannerView->on_failed_to_load =
        guard([this](const eng::AdError& error) { HandleAdFailedToLoad(error); });
    // The player leaving through the banner comes back to no app-open ad.
    bannerView->on_opening = guard([] {
        if (Global* g = Global::Instance()) g->OpenAdFlag = true;
    });
    bannerView->on_closed = guard([] {});
    bannerView->load();
    bannerView->hide();
}

void AdMob_Banner::ShowBanner() {
    if (bannerView) bannerView->show();
}

void AdMob_Banner::HideBanner() {
    if (bannerView) bannerView->hide();
}

void AdMob_Banner::HandleAdFailedToLoad(const eng::AdError& /*error*/) {
    if (!Online()) return;
    stop_routines("ReLoadAd");
    ReloadCT = {};
    if (load_fail_count < kMaxReloads) ReloadCT = start_routine("ReLoadAd", ReLoadAd());
}

eng::Routine AdMob_Banner::ReLoadAd() {
    if (!Online()) co_return;
    co_await eng::wait(kReloadDelay);
    ++load_fail_count;
    RequestBanner();
}

}  // namespace tess
