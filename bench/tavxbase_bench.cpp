// Adds PGN tag sections (repeated up to a game count) as records, then times searches.
// usage: tavxbase_bench DB GAMES FILE.pgn...
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "tag_records.h"
#include "zw/tavxbase/key_list.h"
#include "zw/tavxbase/tavxbase.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace zw::tavx;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string mostCommonStart(const std::vector<testsupport::TagSection>& games, const char* tag,
                            std::size_t length) {
    std::map<std::string, int> count;
    for (const auto& g : games) {
        const std::string v = g.get(tag);
        if (v.size() >= length && v[0] != '?') ++count[v.substr(0, length)];
    }
    if (count.empty()) return "a";
    return std::max_element(count.begin(), count.end(),
                            [](auto& a, auto& b) { return a.second < b.second; })
        ->first;
}

void timeSearch(TAVXHANDLE h, const char* what, const GamesFilter& filter) {
    const KeyList keys = buildKeyList(filter);
    std::vector<double> times;
    unsigned long found = 0;
    for (int run = 0; run < 7; ++run) {
        const auto start = Clock::now();
        found = 0;
        for (int rc = FindFirstGame(h, keys.data()); rc == TAVX_OK;
             rc = FindNextGame(h, keys.data()))
            ++found;
        times.push_back(msSince(start));
    }
    std::sort(times.begin(), times.end());
    std::printf("search %-34s %7lu games  median %7.2f ms  best %7.2f ms\n", what, found, times[3],
                times[0]);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: tavxbase_bench DB GAMES FILE.pgn...\n");
        return 2;
    }
    const std::string path = argv[1];
    const long target = std::atol(argv[2]);
    std::vector<testsupport::TagSection> games;
    for (int i = 3; i < argc; ++i) {
        auto more = testsupport::readTagSectionsFromFile(argv[i]);
        games.insert(games.end(), more.begin(), more.end());
    }
    if (games.empty()) {
        std::fprintf(stderr, "no games in the PGN files\n");
        return 1;
    }
    std::vector<std::vector<std::uint8_t>> records;
    for (const auto& g : games) records.push_back(testsupport::makeTagOnlyRecord(g));
    std::printf("%zu distinct tag sections, adding %ld games\n", games.size(), target);

    InitDataBase(0, 0);
    std::remove(path.c_str());
    std::remove((path + "-wal").c_str());
    std::remove((path + "-shm").c_str());
    TAVXHANDLE h = CreateDataBase(path.c_str(), "benchmark", 0);
    if (!h) {
        std::fprintf(stderr, "create failed: %s\n", TavxErrorText(TavxErrorOf(GetErrorCode())));
        return 1;
    }
    const auto start = Clock::now();
    for (long i = 0; i < target; ++i) {
        const auto& r = records[static_cast<std::size_t>(i) % records.size()];
        if (AddGame(h, r.data(), static_cast<std::uint32_t>(r.size())) != TAVX_OK) {
            std::fprintf(stderr, "add failed: %s\n", TavxErrorText(TavxErrorOf(GetErrorCode())));
            return 1;
        }
    }
    const double addMs = msSince(start);
    std::printf("add     %ld games in %.1f s: %.0f games/s (one transaction per game)\n", target,
                addMs / 1000, target / (addMs / 1000));
    CloseDataBase(h);

    h = OpenDataBase(path.c_str(), TAVX_OPEN_READONLY);
    GamesFilter f;
    f.player1 = mostCommonStart(games, "White", 3);
    f.colour1 = kWhite;
    timeSearch(h, ("player \"" + f.player1 + "\" as White").c_str(), f);
    f.colour1 = kEitherColour;
    timeSearch(h, ("player \"" + f.player1 + "\" either colour").c_str(), f);
    GamesFilter full;
    full.player1 = mostCommonStart(games, "Black", 12);
    timeSearch(h, ("player \"" + full.player1 + "\"").c_str(), full);
    GamesFilter event;
    event.event = mostCommonStart(games, "Event", 4);
    timeSearch(h, ("event \"" + event.event + "\"").c_str(), event);
    GamesFilter date;
    date.date = "2000-2009";
    timeSearch(h, "date 2000-2009", date);
    GamesFilter all;
    all.date = "1000-9999";
    timeSearch(h, "date 1000-9999 (every dated game)", all);
    GamesFilter none;
    none.player1 = "zzzzzz";
    timeSearch(h, "player \"zzzzzz\" (no game)", none);
    CloseDataBase(h);
    ExitDataBase();
    return 0;
}
