// The themes' scene data: the colour table, the board's empty-cell colours, and the dark wood's
// sprites. The game colours cells and pieces itself as well: a clear empties a cell to the game
// controller's (0, 0, 0, 0), the tray check gives a free piece (1, 1, 1, 1) and a dealt piece
// comes in its template's (1, 1, 1, 1). Both themes therefore use exactly those colours, so no
// cell or piece can ever show the other theme's, and the woods differ in their sprites alone.
#include "game/build/screen_builders.h"
#include "game/play/themes.h"
#include "game/rules/block.h"

namespace tess {

namespace {
constexpr eng::Color kEmptyCell{0, 0, 0, 0};
constexpr eng::Color kPieceAsDrawn{1, 1, 1, 1};

constexpr BlockColorName kNames[] = {
    BlockColorName::RED,    BlockColorName::GREEN,  BlockColorName::BLUE, BlockColorName::PURPLE,
    BlockColorName::YELLOW, BlockColorName::ORANGE, BlockColorName::BROWN};

constexpr NodeDef kTable{.name = "GameBlockColors"};
}  // namespace

BlockColorName ColorNameOfTone(int tone) {
    // sky blue, teal, cherry red, plum, amber, leaf green
    constexpr BlockColorName kByTone[] = {BlockColorName::BLUE,   BlockColorName::GREEN,
                                          BlockColorName::RED,    BlockColorName::PURPLE,
                                          BlockColorName::ORANGE, BlockColorName::GREEN};
    return tone >= 0 && tone < 6 ? kByTone[tone] : BlockColorName::BROWN;
}

void BuildThemeColors(SceneBuild& build) {
    GameBlockColors& table = BuildNode(build, kTable).add<GameBlockColors>();
    for (BlockColorName name : kNames) {
        table.DarkThemeBlockColorData.push_back({name, kPieceAsDrawn});
        table.LightThemeBlockColorData.push_back({name, kPieceAsDrawn});
    }
    if (BlockManager* board = build.controllers.board)
        board->ThemeColors = {kEmptyCell, kEmptyCell};
    RegisterDarkWoodSprites(build.engine.sprites());
}

}  // namespace tess
