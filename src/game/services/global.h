#pragma once
// The process-wide services object: game services (sign-in, leaderboard, achievements) and the
// device actions (toasts, sharing, the store page, the installed-app test, the network test).
#include <cstdint>
#include <string>
#include <string_view>

#include "game/services/singleton_component.h"
#include "game/services/store_settings.h"
#include "game/text/texts.h"
#include "seams/device_actions.h"

namespace tess {

class Global : public SingletonComponent<Global> {
  public:
    static constexpr const char* kTypeName = "Global";
    static constexpr T kNoNetworkToast = T::check_network;
    static constexpr T kUnconnectedToast = T::unconnected;

    bool OpenAdFlag = false;
    std::string toastString;
    // The device the latest toast was handed to (a phone's current activity).
    eng::DeviceActions* currentActivity = nullptr;

    StoreSettings settings;  // a setting of the scene object

    void start() override;

    // Game services
    void ConneterGoogle();
    void RecordBoard(std::int64_t score);
    void RecordFirstAchievement();
    void RecordAchievement(int score);
    void ShowBoard();
    void ShowAchievement();

    // Device actions
    void ShareAndroidText();
    void go_market();
    void MyShowToastMethod(const std::string& message);
    void showToastOnUiThread(const std::string& toastString_);
    bool LaunchApp(const std::string& package);
    // True exactly when the network is missing; with isMsn, says so in a toast.
    bool NetwordTest(bool isMsn);

    // The store page of any app by its id: the store app where one takes the address, else the
    // store's web page. A malformed id is logged and opens nothing.
    void OpenStorePage(std::string_view applicationId);
    // The phone-only branches run here (the desktop stands in for the phone).
    bool RunningOnAndroid();

  private:
    void ShowServiceScreen(const char* logLine, void (eng::GameServices::*show)());
};

// A toast through the one Global, where there is one and where toasts are shown.
void ShowToast(const std::string& message);

}  // namespace tess
