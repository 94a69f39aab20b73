#pragma once
// What the game's store entry says about it, and about its two sister games. The share text,
// the store page, the terms page and the sister-game buttons read them from here.
#include <string>

#include "game/text/texts.h"

namespace tess {

struct StoreSettings {
    T displayTitle = T::share_title;  // in the player's language
    std::string applicationId = "com.tessaroo.game";
    // The store's web page of an app is this followed by its application id.
    std::string storeWebPage = "https://play.google.com/store/apps/details?id=";
    // The publisher's own page; until the store entry is filed it lives under a reserved name.
    std::string termsUrl = "https://tessaroo.example/terms";
    std::string driftstoneId = "com.tessaroo.driftstone";
    std::string quillmereId = "com.tessaroo.quillmere";
};

}  // namespace tess
