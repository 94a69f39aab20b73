#pragma once
// The sister-game catalogue the promotion server sends, read in full before anything of it is
// used. Only attributes named "value" are read; the root element may have any name:
//
//   <cross>
//     <version value="3"/>
//     <appinfor value="true"><id value="com.tessaroo.driftstone"/><image value="drift"/></appinfor>
//   </cross>
//
// A catalogue is taken whole or not at all. It is refused when it is not well-formed, carries a
// document type (no entity of it is ever expanded), has no version or one that is not a whole
// number from 0 to kCrossVersionMax, or has an "appinfor" without "id" or "image", with an id that
// is not an application id, or with a picture name that is not a plain name. A picture name becomes
// a file name and a part of an address, so it is letters, digits, '_' and '-' only.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

namespace tess {

struct CrossEntry {
    std::string value;  // "true", exactly, when the app may be promoted
    std::string id;     // the app's application id
    std::string image;  // the picture name
};

struct CrossCatalogue {
    int version = 0;
    std::vector<CrossEntry> apps;  // in document order
};

inline constexpr std::size_t kCrossPictureNameMax = 64;
// Far past any version a publisher counts up to, and far short of the largest int: a catalogue
// at the top of the range would stop every later one from replacing it.
inline constexpr int kCrossVersionMax = 1'000'000;
bool IsCrossPictureName(std::string_view name);

// Parses `text` into `doc` and reads it; nullopt with `why` set when the catalogue is refused
// (`doc` is then left empty).
std::optional<CrossCatalogue> ReadCrossCatalogue(std::string_view text, pugi::xml_document& doc,
                                                 std::string& why);

}  // namespace tess
