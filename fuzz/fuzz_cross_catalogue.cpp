// A sister-game catalogue from the promotion server, read as the game reads it. Whatever it
// takes must hold only what the game may use: a plain picture name and an application id per
// app, the same on a second read of the same text.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "game/services/cross_catalogue.h"
#include "seams/device_actions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    pugi::xml_document doc;
    std::string why;
    const auto catalogue = tess::ReadCrossCatalogue(text, doc, why);
    if (!catalogue) {
        if (why.empty() || doc.first_child()) std::abort();  // refused: a reason, nothing kept
        return 0;
    }
    for (const tess::CrossEntry& app : catalogue->apps) {
        if (!tess::IsCrossPictureName(app.image)) std::abort();
        if (app.image.find('/') != std::string::npos || app.image.find('.') != std::string::npos)
            std::abort();
        if (!eng::is_application_id(app.id)) std::abort();
    }
    pugi::xml_document again;
    const auto second = tess::ReadCrossCatalogue(text, again, why);
    if (!second || second->version != catalogue->version ||
        second->apps.size() != catalogue->apps.size())
        std::abort();
    return 0;
}
