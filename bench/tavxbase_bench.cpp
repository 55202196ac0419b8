// Game-database benchmark program.
//   tavxbase_bench store DB GAMES BATCH FILE.pgn...
//       reads the files' games through the game object (one thread) and stores their
//       records, repeated up to GAMES, in batches of BATCH games, then 10,000 of them
//       one game per call
//   tavxbase_bench search DB PLAYER EVENT
//       times header searches over an existing database
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "zw/file_io.h"
#include "zw/partitur/partitur.h"
#include "zw/pgn/pgn_split.h"
#include "zw/tavxbase/key_list.h"
#include "zw/tavxbase/tavxbase.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace zw::tavx;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Prints the library's last error as text and returns 1, which callers pass on as the exit status.
int fail(const char* what) {
    std::fprintf(stderr, "%s failed: %s\n", what, TavxErrorText(TavxErrorOf(GetErrorCode())));
    return 1;
}

// Removes the database file and its "-wal" and "-shm" companions first, so each timing starts from
// an empty database. Failures to remove are ignored.
TAVXHANDLE createFresh(const std::string& path) {
    for (const char* suffix : {"", "-wal", "-shm"}) std::remove((path + suffix).c_str());
    return CreateDataBase(path.c_str(), "benchmark", 0);
}

// Three phases: every game of the files is converted to a record once and timed; then `target`
// records are stored in batches; then up to 10,000 are stored one per call into a second database.
int store(const std::string& path, long target, long batch, int files, char** names) {
    std::vector<std::string> records;
    auto game = zw::CPartitur::create();
    const auto readStart = Clock::now();
    for (int i = 0; i < files; ++i) {
        std::vector<std::uint8_t> bytes;
        if (!zw::readWholeFile(names[i], bytes)) {
            std::fprintf(stderr, "cannot read %s\n", names[i]);
            return 1;
        }
        zw::pgn::PgnSplitter split(
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        std::string record;
        for (std::string_view g; split.next(g);) {
            game->put_PGN(g);
            game->saveRecord(&record);
            // Records longer than TAVX_MAX_RECORD are skipped. They appear in neither the count
            // nor the average size.
            if (record.size() <= TAVX_MAX_RECORD) records.push_back(record);
        }
    }
    const double readSeconds = secondsSince(readStart);
    if (records.empty()) {
        std::fprintf(stderr, "no games in the PGN files\n");
        return 1;
    }
    std::size_t bytes = 0;
    // The average record size printed below is an integer division of this total.
    for (const auto& r : records) bytes += r.size();
    std::printf(
        "game object: %zu games read in %.1f s: %.0f games/s on one thread, "
        "records of %zu bytes on average\n",
        records.size(), readSeconds, records.size() / readSeconds, bytes / records.size());

    TAVXHANDLE h = createFresh(path);
    if (!h) return fail("create");
    auto start = Clock::now();
    std::vector<const void*> data;
    std::vector<std::uint32_t> lengths;
    // i advances only in the inner loop, which fills one batch of at most `batch` records. Records
    // repeat modulo their count: with 3 records, target 7 and batch 5, the batches are [0,1,2,0,1]
    // and [2,0].
    for (long i = 0; i < target;) {
        data.clear();
        lengths.clear();
        for (; i < target && static_cast<long>(data.size()) < batch; ++i) {
            const auto& r = records[static_cast<std::size_t>(i) % records.size()];
            // The pointers point into `records`, which stays alive and unchanged while they are
            // stored.
            data.push_back(r.data());
            lengths.push_back(static_cast<std::uint32_t>(r.size()));
        }
        if (TavxAddGames(h, data.data(), lengths.data(), static_cast<std::uint32_t>(data.size()),
                         nullptr) != TAVX_OK)
            return fail("add games");
    }
    double s = secondsSince(start);
    std::printf("store:       %ld records in %.1f s: %.0f games/s (batches of %ld)\n", target, s,
                target / s, batch);
    CloseDataBase(h);

    // The one-per-call phase uses its own database next to the first one. Only that one is removed
    // afterwards; the batched database remains.
    const long single = std::min<long>(target, 10000);
    h = createFresh(path + ".single");
    if (!h) return fail("create");
    start = Clock::now();
    for (long i = 0; i < single; ++i) {
        const auto& r = records[static_cast<std::size_t>(i) % records.size()];
        if (AddGame(h, r.data(), static_cast<std::uint32_t>(r.size())) != TAVX_OK)
            return fail("add");
    }
    s = secondsSince(start);
    std::printf("store:       %ld records in %.1f s: %.0f games/s (one transaction per game)\n",
                single, s, single / s);
    CloseDataBase(h);
    for (const char* suffix : {"", "-wal", "-shm"})
        std::remove((path + ".single" + suffix).c_str());
    return 0;
}

// The key list is built once outside the timing. Seven runs are sorted, so times[3] is the median
// and times[0] the best. `found` comes from the last run.
void timeSearch(TAVXHANDLE h, const std::string& what, const GamesFilter& filter) {
    const KeyList keys = buildKeyList(filter);
    std::vector<double> times;
    unsigned long found = 0;
    for (int run = 0; run < 7; ++run) {
        const auto start = Clock::now();
        found = 0;
        // FindFirstGame and FindNextGame continue until they return anything other than TAVX_OK;
        // each OK result is counted as one game.
        for (int rc = FindFirstGame(h, keys.data()); rc == TAVX_OK;
             rc = FindNextGame(h, keys.data()))
            ++found;
        times.push_back(secondsSince(start) * 1000);
    }
    std::sort(times.begin(), times.end());
    std::printf("zwdb search %-30s %7lu games  median %7.2f ms  best %7.2f ms\n", what.c_str(),
                found, times[3], times[0]);
}

int search(const std::string& path, const std::string& player, const std::string& event) {
    const TAVXHANDLE h = OpenDataBase(path.c_str(), TAVX_OPEN_READONLY);
    if (!h) return fail("open");
    TAVXDBINFO info;
    // The structure size is passed with the pointer, so the library knows how much of TAVXDBINFO
    // to fill.
    if (GetDataBaseInfo(h, &info, sizeof info) != TAVX_OK) return fail("info");
    std::printf("zwdb search over %u games\n", info.games);
    GamesFilter f;
    f.player1 = player;
    f.colour1 = kWhite;
    timeSearch(h, "white \"" + player + "\"", f);
    // The same filter is reused with only the colour changed, so the two timings differ only in
    // that.
    f.colour1 = kEitherColour;
    timeSearch(h, "either colour \"" + player + "\"", f);
    GamesFilter e;
    e.event = event;
    timeSearch(h, "event \"" + event + "\"", e);
    GamesFilter d;
    d.date = "2000-2009";
    timeSearch(h, "date 2000-2009", d);
    GamesFilter all;
    all.date = "1000-9999";
    timeSearch(h, "date 1000-9999 (every dated game)", all);
    GamesFilter none;
    none.player1 = "zzzzzz";
    timeSearch(h, "player \"zzzzzz\" (no game)", none);
    CloseDataBase(h);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    // ExitDataBase below runs on every path once this succeeds. A failed init returns before it.
    if (InitDataBase(0, 0) != TAVX_OK) return fail("init");
    int rc = 2;
    // Store needs at least one PGN file, and the batch size is raised to at least 1. Search needs
    // exactly three arguments after the mode. Anything else prints the usage and returns 2.
    if (mode == "store" && argc >= 6)
        rc = store(argv[2], std::atol(argv[3]), std::max(1L, std::atol(argv[4])), argc - 5,
                   argv + 5);
    else if (mode == "search" && argc == 5)
        rc = search(argv[2], argv[3], argv[4]);
    else
        std::fprintf(stderr,
                     "usage: tavxbase_bench store DB GAMES BATCH FILE.pgn...\n"
                     "       tavxbase_bench search DB PLAYER EVENT\n");
    ExitDataBase();
    return rc;
}
