// The preference store reading what a file holds: rows with any type in any column, any layout
// version, a store file with damaged bytes, or bytes that are no store at all. Every getter
// answers (the value or the default) with no crash, sanitizer report or leak, the store goes on
// taking writes, and whatever file it leaves behind opens again.
#include <fuzzer/FuzzedDataProvider.h>
#include <sqlite3.h>
#include <unistd.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/sqlite/sqlite_prefs.h"

namespace {
namespace fs = std::filesystem;

fs::path g_dir;      // this process's own folder, on tmpfs where there is one
std::string g_good;  // the bytes of a sound store holding a few values

const char* const kKeys[] = {"latest",   "bestscore_classic",      "lastscore_classic", "rateus",
                             "GameData", "Achievement_first_move", "CrossData",         ""};

std::string read_file(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

void clear_dir() {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(g_dir, ec))
        fs::remove_all(entry.path(), ec);
}

void bind_any(FuzzedDataProvider& in, sqlite3_stmt* statement, int index) {
    switch (in.ConsumeIntegralInRange(0, 4)) {
        case 0:
            sqlite3_bind_null(statement, index);
            break;
        case 1:
            sqlite3_bind_int64(statement, index, in.ConsumeIntegral<std::int64_t>());
            break;
        case 2:  // any bit pattern, NaN and infinities too
            sqlite3_bind_double(statement, index,
                                std::bit_cast<double>(in.ConsumeIntegral<std::uint64_t>()));
            break;
        case 3: {  // not necessarily UTF-8, may hold NULs
            const std::string text = in.ConsumeRandomLengthString(48);
            sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_TRANSIENT,
                                SQLITE_UTF8);
            break;
        }
        default: {
            const std::string blob = in.ConsumeRandomLengthString(48);
            sqlite3_bind_blob64(statement, index, blob.data(), blob.size(), SQLITE_TRANSIENT);
            break;
        }
    }
}

std::string sql_name(const std::string& name) {
    std::string out = "\"";
    for (char c : name)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// Writes rows straight into the table the store made, in the store's own columns (whatever
// this version calls them), with values of every type.
void write_rows(FuzzedDataProvider& in, const fs::path& file, std::vector<std::string>& keys) {
    { eng::SqlitePrefStore::open(file); }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return;
    }
    std::string table;
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", -1,
                       &q, nullptr);
    while (q && sqlite3_step(q) == SQLITE_ROW && table != "prefs")
        table = reinterpret_cast<const char*>(sqlite3_column_text(q, 0));
    sqlite3_finalize(q);
    std::vector<std::string> columns;
    if (!table.empty()) {
        sqlite3_prepare_v2(db, ("PRAGMA table_info(" + sql_name(table) + ")").c_str(), -1, &q,
                           nullptr);
        while (q && sqlite3_step(q) == SQLITE_ROW)
            columns.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(q, 1)));
        sqlite3_finalize(q);
    }
    if (!columns.empty()) {
        std::string sql = "INSERT OR REPLACE INTO " + sql_name(table) + "(";
        std::string marks;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            sql += (i ? "," : "") + sql_name(columns[i]);
            marks += i ? ",?" : "?";
        }
        sql += ") VALUES(" + marks + ")";
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, sql.c_str(), -1, &insert, nullptr);
        const int rows = in.ConsumeIntegralInRange(0, 8);
        for (int r = 0; insert && r < rows; ++r) {
            // The first column is the key: mostly one the game reads, sometimes anything.
            if (in.ConsumeBool()) {
                const char* key =
                    kKeys[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kKeys) - 1)];
                sqlite3_bind_text(insert, 1, key, -1, SQLITE_STATIC);
            } else {
                bind_any(in, insert, 1);
            }
            for (int c = 2; c <= static_cast<int>(columns.size()); ++c)
                bind_any(in, insert, c);
            sqlite3_step(insert);
            sqlite3_reset(insert);
            sqlite3_clear_bindings(insert);
        }
        sqlite3_finalize(insert);
        // Every key now in the table, as text, is asked for below.
        sqlite3_prepare_v2(
            db,
            ("SELECT CAST(" + sql_name(columns[0]) + " AS TEXT) FROM " + sql_name(table)).c_str(),
            -1, &q, nullptr);
        while (q && sqlite3_step(q) == SQLITE_ROW && keys.size() < 32) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(q, 0));
            if (text) keys.emplace_back(text, static_cast<std::size_t>(sqlite3_column_bytes(q, 0)));
        }
        sqlite3_finalize(q);
    }
    if (in.ConsumeBool()) {
        const std::string version =
            "PRAGMA user_version = " + std::to_string(in.ConsumeIntegral<std::int32_t>());
        sqlite3_exec(db, version.c_str(), nullptr, nullptr, nullptr);
    }
    sqlite3_close(db);
}

void read_everything(eng::SqlitePrefStore& store, const std::vector<std::string>& keys) {
    for (const auto& key : keys) {
        (void)store.get_int(key, -3);
        (void)store.get_string(key, "default");
    }
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::error_code ec;
    const fs::path base =
        fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    g_dir = base / ("tess-fuzz-prefs-" + std::to_string(::getpid()));
    fs::remove_all(g_dir, ec);
    fs::create_directories(g_dir);
    {
        auto store = eng::SqlitePrefStore::open(g_dir / "prefs.db");
        store->set_int("bestscore_classic", 831);
        store->set_int("latest", -5);
        store->set_string("GameData", "0,1,1,0;2,2");
        store->set_string("CrossData", std::string("a\0b", 3));
    }
    g_good = read_file(g_dir / "prefs.db");
    clear_dir();
    std::atexit([] {
        std::error_code e;
        fs::remove_all(g_dir, e);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    clear_dir();
    const fs::path file = g_dir / "prefs.db";
    std::vector<std::string> keys(std::begin(kKeys), std::end(kKeys));
    switch (in.ConsumeIntegralInRange(0, 2)) {
        case 0:
            write_rows(in, file, keys);
            break;
        case 1: {  // a sound store with some bytes changed, maybe cut short
            std::string bytes = g_good;
            const int changes = in.ConsumeIntegralInRange(1, 16);
            for (int i = 0; i < changes && !bytes.empty(); ++i)
                bytes[in.ConsumeIntegralInRange<std::size_t>(0, bytes.size() - 1)] =
                    in.ConsumeIntegral<char>();
            if (in.ConsumeBool())
                bytes.resize(in.ConsumeIntegralInRange<std::size_t>(0, bytes.size()));
            write_file(file, bytes);
            break;
        }
        default:  // whatever bytes are left, as the whole file
            write_file(file, in.ConsumeRemainingBytesAsString());
            break;
    }
    {
        auto store = eng::SqlitePrefStore::open(file);
        read_everything(*store, keys);
        store->set_int("bestscore_classic", 1000);
        store->set_string("GameData", in.ConsumeRandomLengthString(32));
        store->delete_key("latest");
        read_everything(*store, keys);
    }
    auto again = eng::SqlitePrefStore::open(file);
    read_everything(*again, keys);
    return 0;
}
