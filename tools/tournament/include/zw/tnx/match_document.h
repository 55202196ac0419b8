#pragma once
// Everything a match is: the engines, the level, the parameters, and how far it
// has come. The window edits it, the runner plays it, the .tnx file keeps it.
#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "zw/engine/engine_records.h"
#include "zw/guid.h"
#include "zw/tnx/adjudication.h"
#include "zw/tnx/schedule.h"
#include "zw/tnx/start_positions.h"
#include "zw/tnx/statistics.h"

namespace zw::tnx {

struct EngineEntry {
    Guid classId;            // null: the engine adapter
    std::string profileKey;  // section of relayon.ini
    std::string name;
    std::string state;  // the engine's saved state
    std::array<std::int32_t, 4> keptOptions{};
    std::int32_t distribution = 0, variation = 0, learningStrength = 0;
    std::int32_t bookPrioritySelect = 0, movePrioritySelect = 0;
    bool useEngineBooks = true, useGuiBooks = false;
    std::vector<std::string> books;
    bool unloadAfterGame = false;
    // Engines given on the command line: their SPEC words, from which the
    // engine's private profile is written again when a saved match is run.
    std::string spec;
    bool ownLevel = false;  // `level` instead of the match level
    LEVEL level{};
};

enum class MatchState : std::int32_t {
    Idle = 0,
    Started = 1,
    GameRunning = 2,
    GameEnding = 3,
    Waiting = 4,
    GameStarting = 5,
    Paused = 6,
};

struct MatchParameters {
    std::string startPositionsFile;
    bool startPositionsPgn = false;  // else EPD
    bool chess960 = false;           // Fischer-random games
    OpeningOrder openingOrder;
    std::int32_t cycles = 1;
    ScheduleType type = ScheduleType::RoundRobin;
    std::int32_t gamesPerEncounter = 2;
    std::int32_t maxMoves = -1;
    bool countAsDraw = false;
    std::int32_t scoreThreshold = -1;
    std::int32_t gameTimeoutMs = 20 * 60 * 1000;
    // Short waits: engines need no rest between games; a tester's match
    // should not idle.
    std::int32_t pauseMs = 1000;
    std::int32_t startDelayMs = 500;
    bool autoflag = true;
    std::int32_t timeMarginMs = 299;  // a clock below -margin has lost
    bool pondering = false;
    // Book moves end after this many plies of the game (0: no limit); the
    // engines' GUI books are consulted only below it.
    std::int32_t bookDepth = 0;
    // The command line's folder for the learning files; the window uses the
    // suite's learning folder.
    std::string learningDir;
    bool abortDuplicates = false, countDuplicates = false;
    std::string logFile = "tnx.log";
    std::string pgnFile = "tnx.pgn";
    std::string event, site;
    bool saveScoreDepth = true;
    bool saveMainLine = false;
    std::string htmlDir;
    std::string ftpHost, ftpUser, ftpRemoteDir;
    std::string ftpPassword;  // never written to the .tnx; see secret_store.h
    bool ftpPassive = true;
    std::int32_t ftpMinDelayMs = 10000;
    DrawRule drawRule;
    ResignRule resignRule;
    bool sprt = false;
    SprtSetup sprtSetup;
    std::int32_t concurrency = 1;
};

struct MatchDocument {
    MatchParameters params;
    LEVEL level{};
    std::vector<EngineEntry> engines;
    MatchState state = MatchState::Idle;
    Standings standings;
    std::set<std::int64_t> finished;  // game numbers played to their end

    MatchDocument();
    // The first game not yet finished (total games when all are).
    std::int64_t nextUnfinished(std::int64_t total) const;
    std::vector<std::string> names() const;
};

}  // namespace zw::tnx
