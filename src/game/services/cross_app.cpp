/*
 * Promotes other apps from a catalogue: a popup shows the first offered app whose picture is
 * already cached. CheckCross, guarded by checked_, works from the stored catalogue and starts the
 * downloads; these store what they bring for a later check and do not open the popup themselves.
 * TakeOffers turns a catalogue into offers_, which decides both which pictures may be written and
 * which cached ones are removed. Each download is a routine that polls a shared Download until the
 * web callback marks it done.
 */
#include "game/services/cross_app.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <span>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/tween.h"
#include "game/records/game_context.h"
#include "game/records/pref_keys.h"
#include "game/services/global.h"

namespace tess {

namespace {
namespace fs = std::filesystem;

// Our own re-encoded pictures: a 1024 x 1024 one of noise is about 4 MiB. Anything far past that
// was not written by us.
constexpr std::uintmax_t kCachedPictureMaxBytes = 8u * 1024 * 1024;

// "<name>_cross.png": how the game names the pictures it caches, and all it ever removes.
constexpr std::string_view kPictureSuffix = "_cross.png";

// A view, not a copy: the string must outlive the span.
std::span<const std::uint8_t> AsBytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}
}  // namespace

// The popup

void CrossPop::SetPop(eng::SpriteId sp, const std::string& url) {
    // Stored before the image checks, so BtnGoApp has its target even when there is no picture
    // node.
    URLCross = url;
    if (!ImgCross || !ImgCross->image) return;
    ImgCross->image->sprite = sp;
    if (const eng::Image* px = engine().sprites().pixels(sp);
        px && px->width > 0 && px->height > 0) {
        // The smaller ratio fits the whole picture into the frame and keeps its proportions: 1024
        // x 512 in a 500 x 500 frame scales by 500/1024 and becomes 500 x 250.
        const float fit = std::min(frameSize.x / static_cast<float>(px->width),
                                   frameSize.y / static_cast<float>(px->height));
        ImgCross->size = {static_cast<float>(px->width) * fit,
                          static_cast<float>(px->height) * fit};
    } else {
        ImgCross->size = frameSize;
    }
}

void CrossPop::on_enable() {
    eng::TweenEngine& tw = engine().tweens();
    if (eng::Node* bg = node().find_child("bg"); bg && bg->image) {
        // The start state is set before the tween, here and for the panel below; without it a
        // second opening would begin at the end values and show no movement.
        bg->image->color = {dim.r, dim.g, dim.b, 0};
        tw.color(*bg, dim, 0.3f);
    }
    if (eng::Node* panel = node().find_child("in_layer")) {
        panel->local_scale = {0, 0, 1};
        tw.scale(*panel, {1, 1, 1}, 0.6f).set_ease(eng::ease::out_back);
    }
}

void CrossPop::BtnGoApp() {
    if (PlayButtonSound) PlayButtonSound();
    if (Global* g = Global::Instance()) g->OpenStorePage(URLCross);
    // Without a Global no page opens, but the popup still closes.
    BtnClose();
}

void CrossPop::BtnClose() {
    node().set_active(false);
}

// The controller

void CrossApp::SetServer(std::string_view server) {
    // Cleared first, so an empty server leaves both addresses empty, and XmlDown and CrossImgDown
    // then fetch nothing.
    XmlUrl.clear();
    ImgUrl.clear();
    if (server.empty()) return;
    std::string base(server);
    // The slash is added only where it is missing, so a server given with or without one leads to
    // the same folder.
    if (base.back() != '/') base += '/';
    ImgUrl = base + "cross/";
    XmlUrl = ImgUrl + "cross.xml";
}

fs::path CrossApp::PicturePath(std::string_view name) const {
    // The empty path stands for "no picture": LoadSprite answers it with 0 and WritePicture writes
    // nothing.
    if (!IsCrossPictureName(name)) return {};
    return seams().files().path(std::string(name) + std::string(kPictureSuffix));
}

std::optional<CrossCatalogue> CrossApp::CachedCatalogue(pugi::xml_document& doc) {
    const std::string text = seams().prefs().get_string(PrefKeys::CrossData);
    if (text.empty()) return std::nullopt;
    std::string why;
    std::optional<CrossCatalogue> catalogue;
    // The size is checked before parsing, so an oversized text never reaches the parser. Either
    // refusal leaves its reason in why for the warning below.
    if (text.size() > kCatalogueMaxBytes)
        why = "it is " + std::to_string(text.size()) + " bytes, over the " +
              std::to_string(kCatalogueMaxBytes) + " a catalogue may have";
    else
        catalogue = ReadCrossCatalogue(text, doc, why);
    if (!catalogue)
        eng::log_warning("[CrossApp] the stored catalogue does not read (" + why +
                         "); it counts as none and the next download replaces it");
    return catalogue;
}

void CrossApp::TakeOffers(const CrossCatalogue& catalogue) {
    offers_.clear();
    // No Global to ask counts as every app installed: nothing is promoted blind, and nothing
    // cached is judged either.
    Global* global = Global::Instance();
    if (!global) return;
    std::size_t pictures = 0;
    for (const CrossEntry& app : catalogue.apps) {
        if (app.value != "true") continue;
        const bool known = Offered(app.image);
        // The limit counts distinct pictures, not offers. If kPicturesMax were 2 and the apps used
        // pictures a, a, b, c, the first three would be taken and c would end the loop. An app
        // skipped by the next test uses up no picture.
        if (!known && pictures == kPicturesMax) break;
        if (global->LaunchApp(app.id)) continue;
        offers_.push_back({app.id, app.image});
        if (!known) ++pictures;
    }

    // The sweep needs the finished offers_: run earlier, it would delete pictures that are still
    // offered. A file without the suffix, or whose remaining name is not a valid picture name, is
    // left alone.
    int removed = 0;
    for (const std::string& file : seams().files().names()) {
        if (!file.ends_with(kPictureSuffix)) continue;
        const std::string_view name =
            std::string_view(file).substr(0, file.size() - kPictureSuffix.size());
        if (!IsCrossPictureName(name) || Offered(name)) continue;
        std::string error;
        if (seams().files().remove(file, error))
            ++removed;
        else
            eng::log_warning("[CrossApp] " + file + " is not removed: " + error);
    }
    if (removed > 0)
        eng::log_info("[CrossApp] removed " + std::to_string(removed) +
                      " cached pictures the catalogue does not offer");
}

bool CrossApp::Offered(std::string_view image) const {
    return std::any_of(offers_.begin(), offers_.end(),
                       [&](const Offer& o) { return o.image == image; });
}

bool CrossApp::Downloading() const {
    return std::any_of(downloads_.begin(), downloads_.end(),
                       [](const eng::RoutineHandle& d) { return d.running(); });
}

void CrossApp::CheckCross() {
    if (checked_) return;
    checked_ = true;
    // Handles still running are kept, so Downloading goes on reporting them.
    std::erase_if(downloads_, [](const eng::RoutineHandle& d) { return !d.running(); });
    catalogue_ = CachedCatalogue(CrossDoc);
    if (catalogue_) {
        CrossVersion = catalogue_->version;
        TakeOffers(*catalogue_);
        std::vector<std::string> asked;
        // Offers are tried in catalogue order, and the first with a usable cached picture ends the
        // loop. With a missing, b cached and c missing, a is downloaded, b is shown and c is not
        // requested by this loop. The asked list keeps offers that share a picture from
        // downloading it twice.
        for (const Offer& app : offers_) {
            if (eng::SpriteId sp = LoadSprite(PicturePath(app.image).string())) {
                if (Pop) {
                    // The picture and link go in before activation, so the popup does not open
                    // with earlier content.
                    if (auto* pop = Pop->get<CrossPop>()) pop->SetPop(sp, app.id);
                    Pop->set_active(true);
                }
                break;
            }
            if (std::find(asked.begin(), asked.end(), app.image) != asked.end()) continue;
            asked.push_back(app.image);
            downloads_.push_back(start_routine("CrossImgDown", CrossImgDown(app.image)));
        }
    }
    // The server is asked even when a stored catalogue was read, since a newer version arrives
    // only this way.
    downloads_.push_back(start_routine("XmlDown", XmlDown()));
}

eng::SpriteId CrossApp::LoadSprite(const std::string& path) {
    if (path.empty()) return 0;
    std::error_code ec;
    // A missing file gives 0 without a warning, being the normal state before a download.
    if (!fs::is_regular_file(path, ec)) return 0;
    // Checked before the file is read, so an oversized one is never taken into memory.
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec || size > kCachedPictureMaxBytes) {
        eng::log_warning("[CrossApp] " + path + " is not a picture we cached; not shown");
        return 0;
    }
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
    std::string error;
    auto image = seams().pictures().decode(bytes, {kPictureMaxSide, kPictureMaxSide}, error);
    if (!image) {
        eng::log_warning("[CrossApp] " + path + " does not decode (" + error + "); not shown");
        return 0;
    }
    return engine().sprites().add_pixels("cross:" + fs::path(path).filename().string(),
                                         std::move(*image));
}

// The callback and the waiting routine share ownership of the Download, so the callback has a live
// object to fill even if the routine is gone by then. The done flag is set last, when the response
// is in place.
std::shared_ptr<CrossApp::Download> CrossApp::Fetch(const std::string& url, std::size_t maxBytes) {
    auto download = std::make_shared<Download>();
    seams().web().get({.url = url,
                       .max_bytes = maxBytes,
                       .connect_timeout = connectTimeout,
                       .total_timeout = totalTimeout},
                      guard([download](eng::WebResponse r) {
                          download->response = std::move(r);
                          download->done = true;
                      }));
    return download;
}

eng::Routine CrossApp::XmlDown() {
    if (XmlUrl.empty()) {
        if (!saidNoServer_)
            eng::log_info(
                "[CrossApp] no promotion server is set (--cross-server or "
                "TESSAROO_CROSS_SERVER); the catalogue is not fetched");
        saidNoServer_ = true;
        co_return;
    }
    auto download = Fetch(XmlUrl, kCatalogueMaxBytes);
    // Suspends between looks, so waiting for the answer does not block the game.
    while (!download->done)
        co_await eng::wait(0);
    const eng::WebResponse& r = download->response;
    if (!r.ok()) {
        eng::log_info("[CrossApp] no catalogue: " + std::string(eng::web_error_name(r.error)) +
                      (r.message.empty() ? "" : " (" + r.message + ")"));
        co_return;
    }
    if (r.body.empty()) co_return;
    // Whatever client fetched it, nothing over the limit is parsed.
    if (r.body.size() > kCatalogueMaxBytes) {
        eng::log_warning("[CrossApp] the server's catalogue is ignored: it is " +
                         std::to_string(r.body.size()) + " bytes, over the " +
                         std::to_string(kCatalogueMaxBytes) + " a catalogue may have");
        co_return;
    }

    std::string why;
    // Parsed into a local document, so a refused catalogue leaves CrossDoc and catalogue_ as they
    // were.
    pugi::xml_document fresh;
    auto catalogue = ReadCrossCatalogue(r.body, fresh, why);
    if (!catalogue) {
        eng::log_warning("[CrossApp] the server's catalogue is ignored: " + why);
        co_return;
    }
    // A stored catalogue that did not read at the check counts as none: any sound one replaces it.
    if (catalogue_ && catalogue->version <= CrossVersion) co_return;
    // Reached only with a higher version or with no readable catalogue in use: against version 5,
    // versions 4 and 5 are dropped and 6 is taken. The raw text is stored because CachedCatalogue
    // parses it again at a later check.
    seams().prefs().set_string(PrefKeys::CrossData, r.body);
    CrossDoc = std::move(fresh);
    catalogue_ = std::move(catalogue);
    CrossVersion = catalogue_->version;
    // Must come before the picture downloads: CrossAllImgDown takes its names from offers_, and
    // WritePicture refuses a name that is not there.
    TakeOffers(*catalogue_);
    co_await start_routine("CrossAllImgDown", CrossAllImgDown());
}

eng::Routine CrossApp::CrossAllImgDown() {
    // The names are copied out first, because each download suspends this routine and TakeOffers
    // could rebuild offers_ meanwhile. The pictures are then fetched one at a time.
    std::vector<std::string> names;
    for (const Offer& app : offers_)
        if (std::find(names.begin(), names.end(), app.image) == names.end())
            names.push_back(app.image);
    for (std::string& name : names)
        co_await start_routine("CrossImgDown", CrossImgDown(std::move(name)));
}

// The name is taken by value: the routine lives on past the call, and a reference into offers_
// could dangle once the offers change.
eng::Routine CrossApp::CrossImgDown(std::string name) {
    if (ImgUrl.empty() || !IsCrossPictureName(name)) co_return;
    auto download = Fetch(ImgUrl + name + "/" + name + "_cross.png", kPictureMaxBytes);
    while (!download->done)
        co_await eng::wait(0);
    const eng::WebResponse& r = download->response;
    if (!r.ok()) {
        eng::log_info("[CrossApp] no picture " + name + ": " +
                      std::string(eng::web_error_name(r.error)) +
                      (r.message.empty() ? "" : " (" + r.message + ")"));
        co_return;
    }
    if (r.body.empty()) co_return;
    WritePicture(name, r.body);
}

// Downloaded bytes are never stored as they came: they are decoded within the side limit, encoded
// again as PNG, and that result is written. Every check comes before the replace call, so a
// refused picture leaves an earlier cached one in place.
void CrossApp::WritePicture(const std::string& name, const std::string& bytes) {
    const fs::path target = PicturePath(name);
    if (target.empty()) {
        if (!saidNoFolder_)
            eng::log_info("[CrossApp] no data folder; downloaded pictures are not kept");
        saidNoFolder_ = true;
        return;
    }
    // A newer catalogue may have come in while this one was on its way.
    if (!Offered(name)) {
        eng::log_info("[CrossApp] picture " + name + " is not written: no longer offered");
        return;
    }
    std::string error;
    auto image =
        seams().pictures().decode(AsBytes(bytes), {kPictureMaxSide, kPictureMaxSide}, error);
    if (!image) {
        eng::log_warning("[CrossApp] picture " + name + " is not written: " + error);
        return;
    }
    const std::vector<std::uint8_t> png = seams().pictures().encode_png(*image, error);
    if (png.empty()) {
        eng::log_warning("[CrossApp] picture " + name + " is not written: " + error);
        return;
    }
    // The other offers' pictures as they are now, and this one as it would be.
    std::uintmax_t total = png.size();
    // Begins with this name, so the old file about to be replaced is not added to the new size.
    // Replacing a 3 MB picture by one of 2 MB beside another of 4 MB counts 6 MB, not 9.
    std::vector<std::string_view> counted{name};
    for (const Offer& app : offers_) {
        if (std::find(counted.begin(), counted.end(), app.image) != counted.end()) continue;
        counted.push_back(app.image);
        std::error_code ec;
        const std::uintmax_t size = fs::file_size(PicturePath(app.image), ec);
        // An offered picture that is not cached yet gives an error here and adds nothing.
        if (!ec) total += size;
    }
    if (total > kPicturesMaxTotalBytes) {
        eng::log_warning("[CrossApp] picture " + name +
                         " is not written: the pictures kept would be " + std::to_string(total) +
                         " bytes, over " + std::to_string(kPicturesMaxTotalBytes));
        return;
    }
    if (!seams().files().replace(target.filename().string(), png, error)) {
        eng::log_warning("[CrossApp] picture " + name + " is not written: " + error);
        return;
    }
    eng::log_info("[CrossApp] cached " + target.filename().string());
}

}  // namespace tess
