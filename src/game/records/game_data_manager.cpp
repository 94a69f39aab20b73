#include "game/records/game_data_manager.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <set>
#include <utility>

#include "engine/engine.h"
#include "engine/log.h"
#include "game/records/extention_methods.h"
#include "game/records/game_context.h"

namespace tess {

namespace {
constexpr const char* kSeven[][2] = {
    {"totalScore", "score"},
    {"currentScore", "score"},
    {"timerValue", "time"},
    {"currentMode", "modeId"},
    {"suggestedObject1", "objectName"},
    {"suggestedObject2", "objectName"},
    {"suggestedObject3", "objectName"},
};
constexpr bool SevenAt(std::size_t i, std::string_view element) {
    return kSeven[i][0] == element;
}
static_assert(SevenAt(1, "currentScore") && SevenAt(3, "currentMode") &&
              SevenAt(4, "suggestedObject1") && SevenAt(6, "suggestedObject3"));
constexpr const char* kSuggested[] = {"suggestedObject1", "suggestedObject2", "suggestedObject3"};
// After the seven: what a faithful rebuild needs beyond them.
constexpr const char* kTurnElement = "generatorTurn";
constexpr const char* kMovesElement = "totalMoves";
constexpr const char* kLinesElement = "linesCleared";
constexpr const char* kMostLinesElement = "mostLinesAtOnce";
constexpr const char* kGameElement = "game";
// One move fills at most every row and every column.
constexpr int kMaxLinesAtOnce = 16;

// An integer's plain decimal text, without a heap string.
struct IntText {
    explicit IntText(int v) {
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf - 1, v);
        *end = '\0';
        (void)ec;  // an int always fits
    }
    const char* c_str() const { return buf; }
    char buf[16];
};

bool SameCell(pugi::xml_node n, const IntText& row, const IntText& col) {
    return std::strcmp(row.c_str(), n.attribute("row").value()) == 0 &&
           std::strcmp(col.c_str(), n.attribute("col").value()) == 0;
}

// Prints into a string the caller keeps, so a move's store reuses the last one's storage.
class StringWriter final : public pugi::xml_writer {
  public:
    explicit StringWriter(std::string& out) : out_(out) {}
    void write(const void* data, std::size_t size) override {
        out_.append(static_cast<const char*>(data), size);
    }

  private:
    std::string& out_;
};

void PrintDocument(const pugi::xml_document& doc, std::string& out) {
    out.clear();
    StringWriter writer(out);
    doc.save(writer, "", pugi::format_raw, pugi::encoding_utf8);
}

// The integer a text holds, read as TryParseInt reads it; none when it holds none. (A valid
// text gives the same value whatever the default, an invalid one gives each default back.)
std::optional<int> IntegerIn(const char* text) {
    const int a = ExtentionMethods::TryParseInt(text, 0);
    const int b = ExtentionMethods::TryParseInt(text, 1);
    if (a != b) return std::nullopt;
    return a;
}

// Row and column texts are matched as plain decimal, so only that form names a cell.
std::optional<int> PlainDecimal(const char* text, int lo, int hi) {
    std::string_view s = text;
    int v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc{} || end != s.data() + s.size() || v < lo || v > hi) return std::nullopt;
    if (std::to_string(v) != s) return std::nullopt;  // "03", "+3", "-0"
    return v;
}

std::optional<float> Component(const char* text) {
    std::string_view s = text;
    float v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc{} || end != s.data() + s.size() || !std::isfinite(v) || v < 0 || v > 1)
        return std::nullopt;
    return v;
}

// A stored value as a log line shows it: short, whatever the store held.
std::string Quoted(std::string_view text) {
    constexpr std::size_t kShown = 24;
    return "'" + std::string(text.substr(0, kShown)) + (text.size() > kShown ? "...'" : "'");
}

GameMode ModeOf(int id) {
    return id >= 0 && id <= 3 ? static_cast<GameMode>(id) : GameMode::timer;
}
}  // namespace

void GameDataManager::awake() {
    // One document owner per scene: a second one takes its whole object with it.
    if (!instance.claim(this)) node().destroy();
}

void GameDataManager::on_destroy() {
    instance.release(this);
}

void GameDataManager::on_enable() {
    MakeFreshDocument(GameDoc);
    // Nothing in memory to store again; a stored copy stays as the last move left it.
    resumable_ = false;
}

void GameDataManager::start() {
    invoke(0.2f, [this] { CheckForLastStatus(); });
}

void GameDataManager::on_application_pause(bool paused) {
    if (paused) StoreGameData();
}

void GameDataManager::MakeFreshDocument(pugi::xml_document& doc) {
    MakeFresh(doc);
}

GameDataManager::FreshDocument GameDataManager::MakeFresh(pugi::xml_document& doc) {
    doc.reset();
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-16";
    decl.append_attribute("standalone") = "no";
    FreshDocument fresh{doc.append_child("resources"), {}};
    for (std::size_t i = 0; i < fresh.seven.size(); ++i) {
        const auto& [element, attribute] = kSeven[i];
        fresh.seven[i] = fresh.root.append_child(element).append_attribute(attribute);
        fresh.seven[i] = std::strcmp(element, "currentScore") == 0 ? "0" : "";
    }
    return fresh;
}

std::string GameDataManager::DocumentText(const pugi::xml_document& doc) {
    std::string out;
    PrintDocument(doc, out);
    return out;
}

std::string_view GameDataManager::ComponentText(float v) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(v);
    for (std::size_t i = 0; i < componentCount_; ++i)
        if (componentTexts_[i].bits == bits)
            return {componentTexts_[i].text, componentTexts_[i].size};
    Printed& p = componentTexts_[componentNext_];
    componentNext_ = (componentNext_ + 1) % componentTexts_.size();
    componentCount_ = std::min(componentCount_ + 1, componentTexts_.size());
    auto [end, ec] = std::to_chars(p.text, p.text + sizeof p.text, v);
    if (ec != std::errc{}) {
        p.text[0] = '0';
        end = p.text + 1;
    }
    p.bits = bits;
    p.size = static_cast<std::uint8_t>(end - p.text);
    return {p.text, p.size};
}

void GameDataManager::SetColor(pugi::xml_node color, eng::Color c, bool fresh) {
    for (auto [name, v] : {std::pair{"r", c.r}, std::pair{"g", c.g}, std::pair{"b", c.b}}) {
        pugi::xml_attribute a = fresh ? color.append_attribute(name) : color.attribute(name);
        const std::string_view text = ComponentText(v);
        a.set_value(text.data(), text.size());
    }
}

pugi::xml_node GameDataManager::createBlockElement(int rowId, int columnId, eng::Color blockColor) {
    const IntText row(rowId), col(columnId);
    pugi::xml_node root = Root();
    for (pugi::xml_node b : root.children("block")) {
        if (!SameCell(b, row, col)) continue;
        SetColor(b.child("color"), blockColor, false);
        return b;
    }
    return AppendBlockElement(root, rowId, columnId, blockColor);
}

pugi::xml_node GameDataManager::AppendBlockElement(pugi::xml_node root, int rowId, int columnId,
                                                   eng::Color blockColor) {
    const IntText row(rowId), col(columnId);
    pugi::xml_node b = root.append_child("block");
    b.append_attribute("row") = row.c_str();
    b.append_attribute("col") = col.c_str();
    SetColor(b.append_child("color"), blockColor, true);
    return b;
}

pugi::xml_node GameDataManager::createBombElement(int rowId, int columnId, int bomb) {
    const IntText row(rowId), col(columnId), number(bomb);
    pugi::xml_node root = Root();
    for (pugi::xml_node b : root.children("bomb")) {
        if (!SameCell(b, row, col)) continue;
        b.attribute("number").set_value(number.c_str());
        return b;
    }
    pugi::xml_node b = root.append_child("bomb");
    b.append_attribute("row") = row.c_str();
    b.append_attribute("col") = col.c_str();
    b.append_attribute("number") = number.c_str();
    return b;
}

void GameDataManager::removeBombNode(int rowId, int columnId) {
    const IntText row(rowId), col(columnId);
    pugi::xml_node root = Root();
    for (pugi::xml_node b = root.child("bomb"); b;) {
        pugi::xml_node next = b.next_sibling("bomb");
        if (SameCell(b, row, col)) root.remove_child(b);
        b = next;
    }
}

void GameDataManager::ResetGameData() {
    MakeFreshDocument(GameDoc);
    eng::PrefStore& prefs = seams().prefs();
    prefs.delete_key(PrefKeys::GameData);
    prefs.delete_key(PrefKeys::lastMoveData);
    lastMoveData.clear();
    currentMoveData.clear();
    resumable_ = false;
}

void GameDataManager::UpdateSuggestedBlocksInGameDoc() {
    eng::log_info(Root().child("suggestedObject1").text().get());
}

void GameDataManager::CheckForLastStatus() {
    eng::PrefStore& prefs = seams().prefs();
    const std::string text = prefs.get_string(PrefKeys::GameData);
    if (text.empty()) return;
    if (text.size() > kMaxStoredText) {
        eng::log_warning("GameDataManager: the stored game is " + std::to_string(text.size()) +
                         " bytes, far more than any game; ignored");
        return;
    }
    pugi::xml_document parsed;
    // The declaration claims UTF-16, but the store keeps the text as UTF-8.
    const pugi::xml_parse_result result =
        parsed.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_declaration,
                           pugi::encoding_utf8);
    if (!result) {
        eng::log_warning(std::string("GameDataManager: the stored game is not well-formed XML (") +
                         result.description() + " at byte " + std::to_string(result.offset) +
                         "); ignored");
        return;
    }
    GameDoc = std::move(parsed);
    const pugi::xml_attribute score = Root().child("currentScore").attribute("score");
    if (!score) {
        eng::log_warning("GameDataManager: the stored game has no currentScore score; ignored");
        return;
    }
    if (ExtentionMethods::TryParseInt(score.value(), 0) <= 0 || !Root().child("block")) {
        eng::log_info("GameDataManager: the stored game holds no game in progress; removed");
        ResetGameData();
        lastMoveData.clear();
        ActivingLastSession = false;
        return;
    }
    // A game that would be offered for resuming must be fit to put on the board, all of it;
    // otherwise the document is dropped as if it had never been stored.
    std::string why;
    const std::optional<GameRecord> stored = ReadGameDocument(GameDoc, pieceKinds, why);
    if (!stored) {
        eng::log_warning("GameDataManager: the stored game is unfit (" + why + "); ignored");
        MakeFreshDocument(GameDoc);
        return;
    }
    // A game's end counts it before it removes the document: a stop between the two leaves a
    // document of a game that is over, which must not be played (and counted) again.
    if (!stored->id.empty() && seams().profile().counted(stored->id)) {
        eng::log_info("GameDataManager: the stored game " + stored->id +
                      " is over and counted already; removed");
        ResetGameData();
        return;
    }
    PlayFromLastStatus = true;
    const std::optional<int> mode =
        IntegerIn(Root().child("currentMode").attribute("modeId").value());
    if (!mode) {
        eng::log_warning("GameDataManager: the stored game's modeId is no integer; ignored");
        return;
    }
    if (game.setGameMode) game.setGameMode(ModeOf(*mode));
    lastMoveData = prefs.get_string(PrefKeys::lastMoveData);
    currentMoveData = DocumentText(GameDoc);
    ActivingLastSession = true;
    resumable_ = true;
    eng::log_info("GameDataManager: a game in progress was found, last move " +
                  Quoted(lastMoveData));
    if (game.gameInProgressFound) game.gameInProgressFound();
}

void GameDataManager::RecordMove(const GameRecord& state, std::string_view lastMove) {
    // The seven as just made, kSeven's order: no look-ups by name.
    FreshDocument fresh = MakeFresh(GameDoc);
    pugi::xml_node root = fresh.root;
    fresh.seven[1] = IntText(state.score).c_str();
    fresh.seven[3] = IntText(static_cast<int>(state.mode)).c_str();
    for (std::size_t s = 0; s < 3; ++s)
        fresh.seven[4 + s] = state.tray[s].c_str();
    root.append_child(kTurnElement).append_attribute("turn") = IntText(state.turn).c_str();
    root.append_child(kMovesElement).append_attribute("moves") = IntText(state.moves).c_str();
    root.append_child(kLinesElement).append_attribute("lines") = IntText(state.lines).c_str();
    root.append_child(kMostLinesElement).append_attribute("lines") =
        IntText(state.most_lines).c_str();
    if (!state.id.empty())
        root.append_child(kGameElement).append_attribute("id") = state.id.c_str();
    // createBlockElement looks for the cell's entry before it adds one. In the document made
    // fresh above only an entry this loop added can be found (a number has one plain decimal
    // text), so a board cell seen for the first time is added without the look, which otherwise
    // walks every entry made so far for every cell.
    std::uint64_t added = 0;
    for (const GameRecord::Cell& c : state.cells) {
        const bool onBoard = c.row >= 0 && c.row < 8 && c.column >= 0 && c.column < 8;
        const std::uint64_t bit = onBoard ? std::uint64_t{1} << (c.row * 8 + c.column) : 0;
        if (bit && !(added & bit)) {
            AppendBlockElement(root, c.row, c.column, c.color);
            added |= bit;
        } else {
            createBlockElement(c.row, c.column, c.color);
        }
    }
    for (const GameRecord::Bomb& b : state.bombs)
        createBombElement(b.row, b.column, b.number);
    lastMoveData.assign(lastMove);
    resumable_ = true;
    StoreGameData();
}

void GameDataManager::StoreGameData() {
    if (!resumable_) return;
    eng::PrefStore& prefs = seams().prefs();
    // The document first: a stop between the two writes leaves the game whole.
    PrintDocument(GameDoc, storeText_);
    prefs.set_string(PrefKeys::GameData, storeText_);
    prefs.set_string(PrefKeys::lastMoveData, lastMoveData);
}

std::optional<GameRecord> GameDataManager::ReadGame() const {
    std::string why;
    auto game = ReadGameDocument(GameDoc, pieceKinds, why);
    if (!game) eng::log_warning("GameDataManager: the game document is unfit (" + why + ")");
    return game;
}

std::optional<GameRecord> GameDataManager::ReadGameDocument(const pugi::xml_document& doc,
                                                            std::span<const std::string> kinds,
                                                            std::string& why) {
    auto fail = [&why](std::string what) {
        why = std::move(what);
        return std::nullopt;
    };
    const pugi::xml_node root = doc.child("resources");
    if (!root) return fail("no resources element");
    GameRecord game;

    const pugi::xml_attribute score = root.child("currentScore").attribute("score");
    const std::optional<int> scoreValue = IntegerIn(score.value());
    if (!score || !scoreValue || *scoreValue <= 0 || *scoreValue > kMaxStoredScore)
        return fail("score " + Quoted(score.value()));
    game.score = *scoreValue;

    // The start-up check holds a game whose modeId is no integer back itself (its own rule);
    // here such a mode, or none, reads as classic.
    const std::optional<int> mode =
        IntegerIn(root.child("currentMode").attribute("modeId").value());
    game.mode = mode ? ModeOf(*mode) : GameMode::classic;

    for (std::size_t s = 0; s < 3; ++s) {
        const std::string name = root.child(kSuggested[s]).attribute("objectName").value();
        if (!name.empty() && std::find(kinds.begin(), kinds.end(), name) == kinds.end())
            return fail("unknown piece kind " + Quoted(name));
        game.tray[s] = name;
    }

    auto counter = [&](const char* element, const char* attribute, int hi, int& out) -> bool {
        const pugi::xml_node n = root.child(element);
        if (!n) return true;  // a document from before moves were counted
        const std::optional<int> v = PlainDecimal(n.attribute(attribute).value(), 0, hi);
        if (!v) {
            why = std::string(element) + " out of range";
            return false;
        }
        out = *v;
        return true;
    };
    if (!counter(kTurnElement, "turn", kMaxStoredTurn, game.turn)) return std::nullopt;
    if (!counter(kMovesElement, "moves", kMaxStoredScore, game.moves)) return std::nullopt;
    if (!counter(kLinesElement, "lines", kMaxStoredScore, game.lines)) return std::nullopt;
    if (!counter(kMostLinesElement, "lines", kMaxLinesAtOnce, game.most_lines)) return std::nullopt;
    if (const pugi::xml_node named = root.child(kGameElement)) {
        game.id = named.attribute("id").value();
        if (!eng::valid_profile_id(game.id)) return fail("game id " + Quoted(game.id));
    }

    std::set<std::pair<int, int>> seen;
    for (const pugi::xml_node b : root.children("block")) {
        if (game.cells.size() == 64) return fail("more than 64 cells");
        const auto row = PlainDecimal(b.attribute("row").value(), 0, 7);
        const auto col = PlainDecimal(b.attribute("col").value(), 0, 7);
        if (!row || !col)
            return fail("a cell off the board (row " + Quoted(b.attribute("row").value()) +
                        ", col " + Quoted(b.attribute("col").value()) + ")");
        if (!seen.insert({*row, *col}).second) return fail("a cell named twice");
        const pugi::xml_node color = b.child("color");
        const auto r = Component(color.attribute("r").value());
        const auto g = Component(color.attribute("g").value());
        const auto bl = Component(color.attribute("b").value());
        if (!r || !g || !bl) return fail("a cell colour out of range");
        game.cells.push_back({*row, *col, {*r, *g, *bl, 1}});
    }
    for (const pugi::xml_node b : root.children("bomb")) {
        if (game.bombs.size() == 64) return fail("more than 64 bombs");
        const auto row = PlainDecimal(b.attribute("row").value(), 0, 7);
        const auto col = PlainDecimal(b.attribute("col").value(), 0, 7);
        const auto number = PlainDecimal(b.attribute("number").value(), 0, kMaxStoredScore);
        if (!row || !col || !number) return fail("a bomb off the board");
        game.bombs.push_back({*row, *col, *number});
    }
    return game;
}

}  // namespace tess
