// The keyboard's two marks: the board cursor and the ring round the focused button. Each is four
// brass corner fittings in the corners of a box the controller stretches over what it frames, so
// one look fits a cell, a piece and every size of button.
#include "game/build/screen_builders.h"

namespace tess {

namespace {
// Over everything, the held piece included: the cursor frames it.
constexpr int kMarkOrder = 100;

constexpr NodeDef kMarks[] = {
    {.name = "UI_Key_Cursor", .size = {76, 76}, .active = false},
    {.name = "UI_Key_Focus", .size = {120, 120}, .active = false},
};

// Each fitting sits in its own corner of the mark, that corner of its sprite at the pivot.
struct Corner {
    std::string_view sprite;
    eng::Vec2 at;  // anchor and pivot alike
};
constexpr Corner kCorners[] = {
    {"key_corner_tl", {0, 1}},
    {"key_corner_tr", {1, 1}},
    {"key_corner_br", {1, 0}},
    {"key_corner_bl", {0, 0}},
};
constexpr eng::Vec2 kCornerSize{46, 46};
}  // namespace

void BuildKeyMarks(SceneBuild& build) {
    BuildNodes(build, kMarks);
    for (std::string_view name : {"UI_Key_Cursor", "UI_Key_Focus"}) {
        eng::Node& mark = build.node(name);
        mark.sorting = eng::SortOverride{.enabled = true, .order = kMarkOrder};
        for (const Corner& c : kCorners) {
            const NodeDef def{
                .size = kCornerSize, .pivot = c.at, .image = ImageDef{.sprite = c.sprite}};
            eng::Node& corner = BuildNodeUnder(build, mark, def, std::string(c.sprite));
            corner.anchor = c.at;
        }
    }
}

}  // namespace tess
