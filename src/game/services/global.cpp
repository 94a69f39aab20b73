/*
 * Passes game events and button presses on to the game services and the device. At start the
 * services are activated, sign-in is requested and whichever ad controllers exist are told to
 * load. Scores are sent on every call, while an achievement is held back once its marker is set.
 * Service screens depend on the network and store pages on a well-formed application id; when the
 * test fails, the player gets a toast or the log a line.
 */
#include "game/services/global.h"

#include "engine/log.h"
#include "game/records/entity.h"
#include "game/records/pref_keys.h"
#include "game/services/achievements.h"
#include "game/services/ad_mob.h"
#include "game/services/ad_mob_banner.h"
#include "game/services/ad_mob_reward.h"
#include "game/services/gpgs_ids.h"

namespace tess {

void Global::start() {
    engine().target_frame_rate = 60;
    seams().game_services().activate();
    ConneterGoogle();
    if (AdMob_Banner::instance) AdMob_Banner::instance->RequestBanner();
    if (AdMob::instance) AdMob::instance->ADLoad(0);
    if (AdMob_Reward::instance) AdMob_Reward::instance->LoadAD();
}

void Global::ConneterGoogle() {
    seams().game_services().authenticate([](bool) {});
}

// No marker is kept for scores: each call is sent, and the outcome is ignored.
void Global::RecordBoard(std::int64_t score) {
    seams().game_services().report_score(score, GPGSIds::leaderboard_best_score, [](bool) {});
}

void Global::RecordFirstAchievement() {
    const Achievement& a = FirstMoveAchievement();
    if (a.Marker() != 0) return;  // reported from this installation already
    seams().game_services().report_progress(a.id, 100.0);
    a.Marker() = 10;
    // The marker stops a second report during this run; the preference stores the same value under
    // the achievement's key.
    seams().prefs().set_int(a.key, 10);
    eng::log_info("Achievement_first_move");
}

// Relies on ScoreAchievements being in ascending order of threshold, because the first one above
// the score ends the loop. With thresholds 100, 200 and 300, a score of 250 reports the first two
// and returns at the third. Those already marked are passed over rather than ending the loop, so
// higher ones are still reached.
void Global::RecordAchievement(int score) {
    for (const auto& a : ScoreAchievements()) {
        if (score < a.threshold) return;
        if (a.Marker() != 0) continue;
        seams().game_services().report_progress(a.id, 100.0);
        a.Marker() = 10;
        seams().prefs().set_int(a.key, 10);
    }
}

void Global::ShowBoard() {
    ShowServiceScreen("ShowBoard", &eng::GameServices::show_leaderboard);
}

void Global::ShowAchievement() {
    ShowServiceScreen("ShowAchievement", &eng::GameServices::show_achievements);
}

// The screen comes as a member pointer so that both buttons share one network test and one sign-in
// request. Without a network the service is not called at all.
void Global::ShowServiceScreen(const char* logLine, void (eng::GameServices::*show)()) {
    eng::log_info(logLine);
    eng::GameServices& services = seams().game_services();
    if (eng::reachable(seams().device().network_reachability())) {
        // Sign-in runs in the background; the service's screen is asked for at once.
        if (services.local_user_name().empty()) ConneterGoogle();
        (services.*show)();
    } else if (RunningOnAndroid()) {
        showToastOnUiThread(Text(kUnconnectedToast));
    }
}

// Device actions

bool Global::RunningOnAndroid() {
    return seams().device().stands_in_for_android();
}

void Global::ShareAndroidText() {
    const std::string& id = settings.applicationId;
    if (!eng::is_application_id(id)) {
        eng::log_warning("Share: the application id '" + id + "' is malformed; nothing shared");
        return;
    }
    // The four line breaks leave three blank lines between the title and the store address.
    seams().device().share_text({.subject = "",
                                 .title = "",
                                 .text = Text(settings.displayTitle) + " " + "\r\n\r\n\r\n\r\n" +
                                         settings.storeWebPage + id});
}

void Global::go_market() {
    OpenStorePage(settings.applicationId);
}

void Global::OpenStorePage(std::string_view applicationId) {
    const std::string id(applicationId);
    if (!eng::is_application_id(id)) {
        eng::log_warning("Store page: '" + id + "' is not an application id; nothing opened");
        return;
    }
    std::string web = settings.storeWebPage + id;
    // The callback owns the web address, since it may run after this call has returned. The
    // address is used only when the first one was not taken.
    seams().device().open_url(
        "market://details?id=" + id, guard([web = std::move(web)](bool opened) {
            if (opened) return;
            eng::log_info("Nothing takes market addresses here; opening " + web);
            seams().device().open_url(web);
        }));
}

void Global::MyShowToastMethod(const std::string& message) {
    if (RunningOnAndroid()) showToastOnUiThread(message);
}

void Global::showToastOnUiThread(const std::string& toastString_) {
    currentActivity = &seams().device();
    // Holds only the latest message: of two toasts asked for in one frame, each still shows its
    // own text from its posted step.
    toastString = toastString_;
    // The phone shows toasts from its UI thread: here a step of its own, after the frame that
    // asked, carrying its own message.
    engine().post(guard([message = toastString_] {
        eng::log_info("Running on UI thread");
        seams().device().show_toast(message);
    }));
}

// Only answers whether the package is installed; it starts nothing. A malformed id gives false
// without asking the device, and true does not prove the app is there, because of the failed case.
bool Global::LaunchApp(const std::string& package) {
    if (!eng::is_application_id(package)) {
        eng::log_warning("LaunchApp: '" + package + "' is not an application id");
        return false;
    }
    switch (seams().device().app_installed(package)) {
        case eng::AppLookup::installed:
            return true;
        case eng::AppLookup::not_installed:
            return false;
        case eng::AppLookup::failed:
            break;
    }
    return true;  // a lookup that failed counts as installed
}

bool Global::NetwordTest(bool isMsn) {
    if (eng::reachable(seams().device().network_reachability())) return false;
    if (isMsn && RunningOnAndroid()) showToastOnUiThread(Text(kNoNetworkToast));
    return true;
}

// Instance() may search the scene for a Global; when there is none it logs a warning and the
// message is dropped.
void ShowToast(const std::string& message) {
    if (Global* g = Global::Instance()) g->MyShowToastMethod(message);
}

}  // namespace tess
