/*
 * Requests a full-width banner for the bottom edge and hides it straight after loading, so that
 * ShowBanner decides when it appears; until one has been requested, showing and hiding do nothing.
 */
#include "services/ad_mob_banner.h"

#include "platform/engine.h"
#include "services/global.h"

namespace tess {

void AdMob_Banner::RequestBanner() {
    // Lets go of the previous banner before another is created.
    bannerView.reset();
    eng::AdClient& ads = engine().seams().ads();
    eng::AdSize size = ads.anchored_adaptive_banner_size(eng::AdSize::kFullWidth);
    bannerView = ads.create_banner(UnitId(), size, eng::AdPosition::bottom);
    // The player leaving through the banner comes back to no app-open ad.
    bannerView->on_opening = guard([] {
        if (Global* g = Global::Instance()) g->OpenAdFlag = true;
    });
    bannerView->load();
    bannerView->hide();
}

void AdMob_Banner::ShowBanner() {
    if (bannerView) bannerView->show();
}

void AdMob_Banner::HideBanner() {
    if (bannerView) bannerView->hide();
}

}  // namespace tess
