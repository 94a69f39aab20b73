#include "game/services/cloud_save.h"

#include <algorithm>
#include <charconv>
#include <ctime>
#include <iomanip>
#include <locale>
#include <sstream>

#include "engine/easing.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "game/records/game_context.h"
#include "game/records/pref_keys.h"
#include "game/services/global.h"

namespace tess {

namespace {
void SetShown(eng::Node* overlay, bool shown) {
    if (overlay) overlay->set_active(shown);
}

// The played time of a save that replaces `slot`: one more than the slot's, or than this
// installation's last save when that was later. It counts saves rather than reading a clock, so
// that "the longest played time wins" picks the newest version and no computer's wrong clock can
// make an old one win. A slot's played time ahead of the clock came from such a computer and is
// not carried over.
std::chrono::milliseconds NextPlayedTime(const eng::SavedGameMetadata& slot) {
    using std::chrono::milliseconds;
    eng::PrefStore& prefs = seams().prefs();
    const auto now = std::chrono::system_clock::now();
    const std::string stored = prefs.get_string(PrefKeys::CloudSavePlayed);
    long long local = 0;
    if (!stored.empty()) {
        auto [end, error] = std::from_chars(stored.data(), stored.data() + stored.size(), local);
        if (error != std::errc() || end != stored.data() + stored.size() || local < 0 ||
            eng::played_time_suspect(milliseconds(local), now)) {
            eng::log_warning("Cloud save: the stored played time '" + stored +
                             "' is no count of saves; counted from the slot's");
            local = 0;
        }
    }
    milliseconds carried = slot.total_time_played;
    if (eng::played_time_suspect(carried, now)) {
        eng::log_warning("Cloud save: the slot's played time " + std::to_string(carried.count()) +
                         " is ahead of this computer's clock by more than a day; not carried over");
        carried = milliseconds(0);
    }
    const milliseconds next =
        std::max({milliseconds(local), carried, milliseconds(0)}) + milliseconds(1);
    prefs.set_string(PrefKeys::CloudSavePlayed, std::to_string(next.count()));
    return next;
}

// The local date and time in the player's own format.
std::string LocalDateTime() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::ostringstream out;
    try {
        out.imbue(std::locale(""));
    } catch (const std::runtime_error&) {
        // An unknown locale in the environment: the classic format will do.
    }
    out << std::put_time(&local, "%x %X");
    return out.str();
}
}  // namespace

void CGoogleplayGameServiceManager::awake() {
    OneInstance::awake();
    if (!IsInstance()) return;
    seams().saved_games().set_debug_log(false);
    seams().game_services().activate();
}

void CGoogleplayGameServiceManager::start() {
    if (IsInstance() && StartLoad) OpenLoadGame();
}

void CGoogleplayGameServiceManager::CheckLogin() {
    seams().game_services().authenticate([](bool) {});
}

void CGoogleplayGameServiceManager::ShowSelectUI() {
    seams().saved_games().show_select_ui({.title = Text(T::select_saved_game),
                                          .max_displayed = 5,
                                          .allow_create = false,
                                          .allow_delete = true},
                                         [](eng::SelectUiStatus, const eng::SavedGameMetadata&) {});
}

bool CGoogleplayGameServiceManager::BeginSlotOperation(eng::Node* overlay) {
    if (Global* g = Global::Instance(); g && g->NetwordTest(false)) {
        ShowToast(Text(Global::kUnconnectedToast));
        return false;
    }
    // Sign-in runs alongside; an open that finds nobody signed in fails and says so.
    if (seams().game_services().local_user_name().empty()) CheckLogin();
    SetShown(overlay, true);
    if (gamePlay.CloseGameSavePop) gamePlay.CloseGameSavePop();
    return true;
}

void CGoogleplayGameServiceManager::OpenSlot(void (CGoogleplayGameServiceManager::*opened)(
    eng::SavedGameStatus, const eng::SavedGameMetadata&)) {
    seams().saved_games().open_with_automatic_conflict_resolution(
        SaveName, eng::DataSource::read_cache_or_network,
        eng::ConflictStrategy::use_longest_playtime,
        guard([this, opened](eng::SavedGameStatus status, const eng::SavedGameMetadata& game) {
            (this->*opened)(status, game);
        }));
}

// Saving

void CGoogleplayGameServiceManager::OpenSavedGame() {
    if (!BeginSlotOperation(POP_saving)) return;
    OpenSlot(&CGoogleplayGameServiceManager::OnSavedGameOpened);
}

void CGoogleplayGameServiceManager::OnSavedGameOpened(eng::SavedGameStatus status,
                                                      const eng::SavedGameMetadata& game) {
    if (status != eng::SavedGameStatus::success) {
        SetShown(POP_saving, false);
        ShowToast(Text(kOpenFailToast));
        return;
    }
    std::optional<int> best = gamePlay.BestScore ? gamePlay.BestScore() : std::nullopt;
    if (!best) {
        // Nothing to take the best score from; writing 0 would wipe the one in the cloud.
        eng::log_warning("Cloud save: no game controller to take the best score from");
        SetShown(POP_saving, false);
        ShowToast(Text(kSaveFailureToast));
        return;
    }
    NewSaveGame(game, eng::to_bytes(std::to_string(*best)), NextPlayedTime(game));
}

void CGoogleplayGameServiceManager::NewSaveGame(const eng::SavedGameMetadata& game,
                                                eng::Bytes savedData,
                                                std::chrono::milliseconds totalPlaytime) {
    eng::SavedGameUpdate update{.played_time = totalPlaytime,
                                .description = Fill(Text(T::saved_game_at), {LocalDateTime()})};
    seams().saved_games().commit_update(
        game, update, std::move(savedData),
        guard([this](eng::SavedGameStatus status, const eng::SavedGameMetadata& written) {
            OnSavedGameWritten(status, written);
        }));
}

void CGoogleplayGameServiceManager::OnSavedGameWritten(eng::SavedGameStatus status,
                                                       const eng::SavedGameMetadata&) {
    SetShown(POP_saving, false);
    ShowToast(
        Text(status == eng::SavedGameStatus::success ? kSaveSuccessToast : kSaveFailureToast));
}

// Loading

void CGoogleplayGameServiceManager::OpenLoadGame() {
    if (!BeginSlotOperation(POP_loading)) return;
    OpenSlot(&CGoogleplayGameServiceManager::OnLoadGameOpened);
}

void CGoogleplayGameServiceManager::OnLoadGameOpened(eng::SavedGameStatus status,
                                                     const eng::SavedGameMetadata& game) {
    if (status != eng::SavedGameStatus::success) {
        SetShown(POP_loading, false);
        ShowToast(Text(kOpenFailToast));
        return;
    }
    loadedFromConflict = game.conflict_resolved;
    LoadGameData(game);
}

void CGoogleplayGameServiceManager::LoadGameData(const eng::SavedGameMetadata& game) {
    seams().saved_games().read_binary_data(
        game, guard([this](eng::SavedGameStatus status, const eng::Bytes& data) {
            OnSavedGameDataRead(status, data);
        }));
}

void CGoogleplayGameServiceManager::OnSavedGameDataRead(eng::SavedGameStatus status,
                                                        const eng::Bytes& data) {
    SetShown(POP_loading, false);
    if (status != eng::SavedGameStatus::success) {
        ShowToast(Text(kLoadFailureToast));
        return;
    }
    const std::string text = eng::to_text(data);
    const std::optional<int> score = ParseBestScore(text);
    if (!text.empty() && !score)
        eng::log_warning("Cloud save: the slot " + SaveName + " holds no best score (" +
                         std::to_string(data.size()) + " bytes); left as it is");
    if (StartLoad) {
        // Only shown, never applied.
        if (eng::Node* label = gamePlay.UI_GameSave_Score; label && label->text) {
            label->text->text = score ? std::to_string(*score) : Text(T::no_saved_score);
            label->text->font = FontFor(label->text->text);
        }
        StartLoad = false;
        ShowBestPlate();
        return;
    }
    if (!score || !gamePlay.LoadDataActive) {
        // An empty or damaged slot leaves the best score alone.
        ShowToast(Text(kLoadFailureToast));
        return;
    }
    // A load replaces the best, lower or not: the player asked for the saved one. When the slot
    // held several versions, the one that won may be an old one from another computer, so a
    // higher local best stays.
    int loaded = *score;
    if (loadedFromConflict) {
        const std::optional<int> best = gamePlay.BestScore ? gamePlay.BestScore() : std::nullopt;
        if (best && *best > loaded) {
            eng::log_info("Cloud save: the slot's versions settled on a best of " +
                          std::to_string(loaded) + ", below the local " + std::to_string(*best) +
                          "; the local one stays");
            loaded = *best;
        }
    }
    gamePlay.LoadDataActive(loaded);
    ShowToast(Text(kLoadSuccessToast));
    ShowBestPlate();
}

// The plate comes down into its place on the home screen, where a best score of 0 had kept it
// hidden.
void CGoogleplayGameServiceManager::ShowBestPlate() {
    eng::Node* plate = gamePlay.UI_WC_best;
    if (!plate) return;
    const float s = gamePlay.bestPlateHomeScale;
    engine().tweens().scale(*plate, {s, s, 1}, 0.3f);
    engine()
        .tweens()
        .move_local_y(*plate, gamePlay.bestPlateHomeY, 0.5f)
        .set_ease(eng::ease::in_back);
}

std::optional<int> CGoogleplayGameServiceManager::ParseBestScore(std::string_view text) {
    if (text.empty()) return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace tess
