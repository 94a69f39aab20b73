/*
 * Turns catalogue text into checked entries, or into a refusal with its reason. ReadCrossCatalogue
 * parses into the caller's document, then fills a local result that is returned only once the last
 * entry has passed, so the caller never receives a half-read catalogue. Each failure goes through
 * one lambda that empties the document, and outside text quoted in a reason is first cut and
 * cleaned.
 */
#include "game/services/cross_catalogue.h"

#include <charconv>

#include "seams/device_actions.h"

namespace tess {

namespace {
std::string ValueOf(const pugi::xml_node& node) {
    return node.attribute("value").as_string();
}

// Outside text quoted in a log line, cut short and with anything unprintable shown as '?'.
std::string Quote(std::string_view text) {
    constexpr std::size_t kMax = 48;
    std::string out = "'";
    // Works whether char is signed or not: a byte from 0x80 up is negative and fails the lower
    // bound, or is too large and fails the upper one.
    for (char c : text.substr(0, kMax))
        out += (c >= 0x20 && c < 0x7f) ? c : '?';
    if (text.size() > kMax) out += "...";
    return out + "'";
}

// Decimal digits with an optional minus, nothing around them, within an int.
std::optional<int> WholeNumber(std::string_view text) {
    if (text.empty()) return std::nullopt;
    int out = 0;
    const char* end = text.data() + text.size();
    // from_chars skips no blanks and takes no plus sign. "3x" parses as 3 but leaves ptr short of
    // end, so it is refused; a number too big for an int sets ec.
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    if (ec != std::errc{} || ptr != end) return std::nullopt;
    return out;
}
}  // namespace

bool IsCrossPictureName(std::string_view name) {
    if (name.empty() || name.size() > kCrossPictureNameMax) return false;
    for (char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!plain) return false;
    }
    return true;
}

std::optional<CrossCatalogue> ReadCrossCatalogue(std::string_view text, pugi::xml_document& doc,
                                                 std::string& why) {
    // The reason is a string of its own, built before the reset, so it can quote values of the
    // document being emptied.
    auto refuse = [&](std::string reason) -> std::optional<CrossCatalogue> {
        doc.reset();
        why = std::move(reason);
        return std::nullopt;
    };
    // The document type is kept as a node so that a catalogue carrying one can be refused.
    const pugi::xml_parse_result parsed =
        doc.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_doctype);
    if (!parsed) return refuse(std::string("not well-formed: ") + parsed.description());
    for (const pugi::xml_node& node : doc.children())
        if (node.type() == pugi::node_doctype) return refuse("it carries a document type");
    const pugi::xml_node root = doc.document_element();
    if (!root) return refuse("it has no root element");

    CrossCatalogue out;
    const pugi::xml_node version = root.child("version");
    if (!version || !version.attribute("value")) return refuse("it has no version");
    const auto number = WholeNumber(ValueOf(version));
    if (!number) return refuse("its version " + Quote(ValueOf(version)) + " is not a whole number");
    if (*number < 0 || *number > kCrossVersionMax)
        return refuse("its version " + Quote(ValueOf(version)) + " is outside 0 to " +
                      std::to_string(kCrossVersionMax));
    out.version = *number;

    // A catalogue with no appinfor is accepted with an empty list, and repeated ids are kept as
    // separate entries.
    for (const pugi::xml_node& app : root.children("appinfor")) {
        const pugi::xml_node id = app.child("id");
        const pugi::xml_node image = app.child("image");
        if (!id || !image) return refuse("an appinfor has no id or no image");
        CrossEntry entry{ValueOf(app), ValueOf(id), ValueOf(image)};
        if (!eng::is_application_id(entry.id))
            return refuse(Quote(entry.id) + " is not an application id");
        if (!IsCrossPictureName(entry.image))
            return refuse(Quote(entry.image) + " is not a plain picture name");
        out.apps.push_back(std::move(entry));
    }
    return out;
}

}  // namespace tess
