#pragma once
// Cross-promotion: a popup offering one of the publisher's other games, fed by a small catalogue
// on the promotion server. The catalogue is cached under "CrossData" and the pictures as PNG
// files in the data folder; a check shows the popup from the cache only, and the downloads it
// starts refresh the cache for a later check.
//
// Only the pictures the popup can show are fetched and kept: those of the first kPicturesMax
// apps to promote (value "true", not installed), no more than kPicturesMaxTotalBytes together.
// A "<name>_cross.png" the stored catalogue does not offer is removed from the data folder.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "engine/assets.h"
#include "engine/behaviour.h"
#include "engine/node.h"
#include "engine/routine.h"
#include "game/services/cross_catalogue.h"
#include "game/services/one_instance.h"
#include "seams/web_client.h"

namespace tess {

// The popup: the promoted app's picture and the way to its store page.
class CrossPop : public eng::Behaviour {
  public:
    eng::Node* ImgCross = nullptr;
    std::string URLCross;  // the promoted app's application id

    // The picture fills its frame as far as it can without changing its shape.
    void SetPop(eng::SpriteId sp, const std::string& url);
    void BtnGoApp();
    void BtnClose();

    // Shown: the screen dims and the frame grows in, as the game's other popups do.
    void on_enable() override;

    eng::Vec2 frameSize{480, 640};          // the largest the picture is shown
    eng::Color dim{0, 0, 0, 0.55f};         // the screen under the popup
    std::function<void()> PlayButtonSound;  // the game's button sound, handed over by the scene
};

class CrossApp : public OneInstance<CrossApp> {
  public:
    static constexpr std::size_t kCatalogueMaxBytes = 64 * 1024;
    static constexpr std::size_t kPictureMaxBytes = 2 * 1024 * 1024;
    static constexpr int kPictureMaxSide = 1024;
    static constexpr std::size_t kPicturesMax = 10;
    static constexpr std::uintmax_t kPicturesMaxTotalBytes = 16u * 1024 * 1024;

    pugi::xml_document CrossDoc;
    int CrossVersion = 0;
    eng::Node* Pop = nullptr;
    std::string XmlUrl;
    std::string ImgUrl;

    // Settings of the scene object, fixed when it is made.
    // "https://host[:port][/folder]"; empty: there is no promotion server and nothing is fetched.
    void SetServer(std::string_view server);
    std::chrono::milliseconds connectTimeout{10'000};
    std::chrono::milliseconds totalTimeout{30'000};

    // Once per launch; later calls do nothing. The home screen is set up more than once as the
    // game starts (under the intro, and again as it ends), and what one check fetches is for the
    // next launch's, never a popup seconds later.
    void CheckCross();
    // Whether a check's downloads (XmlDown with what it awaits, CrossImgDown) still run.
    bool Downloading() const;
    // The sprite of a cached picture file; 0 when there is none or it does not decode.
    eng::SpriteId LoadSprite(const std::string& path);
    eng::Routine XmlDown();
    eng::Routine CrossAllImgDown();
    eng::Routine CrossImgDown(std::string name);

    // Where a picture of that name is cached; empty without a data folder.
    std::filesystem::path PicturePath(std::string_view name) const;

    // An app the popup can show, in the catalogue's order.
    struct Offer {
        std::string id;
        std::string image;
    };
    // Those of the catalogue in hand, within kPicturesMax pictures.
    const std::vector<Offer>& Offers() const { return offers_; }

  private:
    struct Download {
        bool done = false;
        eng::WebResponse response;
    };
    std::shared_ptr<Download> Fetch(const std::string& url, std::size_t maxBytes);
    // The stored catalogue, when there is one that reads; a damaged one counts as none, and so
    // does one over kCatalogueMaxBytes, which is not parsed.
    std::optional<CrossCatalogue> CachedCatalogue(pugi::xml_document& doc);
    // The offers of `catalogue`, and the pictures of no offer removed from the data folder.
    void TakeOffers(const CrossCatalogue& catalogue);
    bool Offered(std::string_view image) const;
    void WritePicture(const std::string& name, const std::string& bytes);

    std::optional<CrossCatalogue> catalogue_;  // what CrossDoc holds, as read
    std::vector<Offer> offers_;                // of catalogue_
    std::vector<eng::RoutineHandle>
        downloads_;  // the check's own starts; ended ones go at the next
    bool checked_ = false;
    bool saidNoServer_ = false;
    bool saidNoFolder_ = false;
};

}  // namespace tess
