// The WinBoard (xboard) protocol, versions 1 and 2: what the engine is sent and
// how its output is read. Every function here runs with the engine lock held.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "engine_channel.h"
#include "text_words.h"
#include "zw/engine/level_ms.h"
#include "zw/engineadapter/profile_text.h"
#include "zw/relayon/chess_engine.h"

namespace zw::relayon {

namespace {

// A word of a thinking line that may be a move: after move numbers and dots it
// begins with a letter and has a digit or one of "0OQRNB+#" after that letter.
bool looksLikeMove(std::string& word) {
    // Strips leading move numbers and dots from the caller's word in place, so wbThinking hands
    // game_.play the bare move. For example, "12.Nf3" becomes "Nf3", whose '3' after the first
    // letter makes it a move, while a plain word such as "and" has none of those characters and is
    // skipped.
    std::size_t i = 0;
    while (i < word.size() && (std::isdigit(static_cast<unsigned char>(word[i])) || word[i] == '.'))
        ++i;
    word.erase(0, i);
    if (word.empty() || !std::isalpha(static_cast<unsigned char>(word[0]))) return false;
    return word.find_first_of("0123456789OQRNB+#", 1) != std::string::npos;
}

// A move prompt, "White(1): " or GNU Chess 6's "White (1) : ", is no game end.
bool isPrompt(std::string_view line) {
    // Index 5 is just past "White" or "Black", both five letters long. For example, "White (1) : "
    // has a space there, so index 6 is checked and holds '(', making it a prompt.
    std::size_t i = 5;
    if (i < line.size() && line[i] == ' ') ++i;
    return i < line.size() && line[i] == '(';
}

}  // namespace

namespace {

// Both modes give one time per move, so the engine's clocks and level are built from levelTime1Ms
// alone.
bool perMoveLevel(const LEVEL& l) {
    return l.mode == LEVEL_TIME_PER_MOVE || l.mode == LEVEL_AVERAGE_TIME;
}

// A level's base time: minutes, or minutes:seconds; at least a second, since
// "level 0 0 0" means no clock at all to some engines.
std::string baseTime(std::int64_t ms) {
    // Milliseconds are rounded up to whole seconds. For example, 120000 gives "2", 90500 gives 91
    // s, written "1:31", and 0 is raised to 1 s, written "0:01".
    const std::int64_t s = std::max<std::int64_t>(1, (ms + 999) / 1000);
    if (s % 60 == 0) return std::to_string(s / 60);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lld:%02lld", static_cast<long long>(s / 60),
                  static_cast<long long>(s % 60));
    return buf;
}

// Seconds with up to three decimals, no trailing zeros.
std::string seconds(std::int64_t ms) {
    // For example, 1250 gives "1" plus ".250", trimmed to "1.25". The trim always stops inside the
    // fraction, because a nonzero remainder leaves a nonzero digit there.
    std::string text = std::to_string(ms / 1000);
    if (ms % 1000 == 0) return text;
    char frac[8];
    std::snprintf(frac, sizeof frac, ".%03lld", static_cast<long long>(ms % 1000));
    text += frac;
    while (text.back() == '0') text.pop_back();
    return text;
}

}  // namespace

// Profile option bit 128 forces decimal times for engines not matched by name.
bool CChessEngine::wbTakesFractions() const {
    // Fairy-Max reads "st" and "level" times as decimals; most engines read integers
    // and take "st 0.2" for 0 (Sjeng then thinks for seconds).
    return (profile_.options & 128) || startsWith(profile_.nameRev, "Fairy-Max");
}

// True only when the profile's template for this level is still the built-in default; index 7 is
// compared with default 1. An index outside 0..7 or an edited template returns false, so
// wbSendLevel falls back to profile_.formatLevel.
bool CChessEngine::wbStandardLevelTemplate() const {
    const int index = levelTemplateIndex(level_);
    if (index < 0 || index > 7) return false;
    const char* def = LEVEL_TEMPLATE_DEFAULTS[static_cast<std::size_t>(index == 7 ? 1 : index)];
    return profile_.levels[static_cast<std::size_t>(index)] == def;
}

// Per-move levels below a second that the engine cannot take as "st" go as one move
// per period, the period's time told by "time" before every move.
bool CChessEngine::wbPerMoveByClock() const {
    // For example, 1500 ms per move for an integer-only engine gives true. wbSendLevel then sends
    // "level 1 0:02 0", and wbSynchronise sends "time 150" before each move.
    return perMoveLevel(level_) && wbStandardLevelTemplate() && levelTime1Ms(level_) % 1000 != 0 &&
           !wbTakesFractions();
}

// WinBoard clocks are in centiseconds; each is at least 1, so a spent clock never reads 0.
void CChessEngine::wbSendTimes() {
    // Levels without a clock get none: "time 1" would tell the engine it has 10 ms.
    if (level_.mode == LEVEL_DEPTH || level_.mode == LEVEL_MATE_SEARCH ||
        level_.mode == LEVEL_INFINITE)
        return;
    // engineColor_ 0 takes wtime_ as the engine's own clock and btime_ as the opponent's.
    std::int64_t own = engineColor_ == 0 ? wtime_ : btime_;
    std::int64_t other = engineColor_ == 0 ? btime_ : wtime_;
    // With a per-move level both clocks show the per-move time, so an engine on "level 1 ..." sees
    // exactly one move's period, for example "time 150" and "otim 150" for 1500 ms.
    if (perMoveLevel(level_)) own = other = levelTime1Ms(level_);
    send("time " + std::to_string(std::max<std::int64_t>(1, own / 10)) + "\n");
    send("otim " + std::to_string(std::max<std::int64_t>(1, other / 10)) + "\n");
    // Lets wbParse treat a following "Illegal move" or "Error" as a refusal of these clock
    // commands; wbMove clears it again.
    timeSent_ = true;
}

void CChessEngine::wbSendLevel() {
    // An edited template is sent as the profile formats it, with none of the depth handling below.
    if (!wbStandardLevelTemplate()) {
        const std::string text = profile_.formatLevel(level_);
        if (!text.empty()) send(text);
        return;
    }
    // The default templates in the commands every protocol-2 engine knows: the
    // templates' minutes-only times and "depth" fail for many engines.
    const std::int64_t t1 = levelTime1Ms(level_), t2 = levelTime2Ms(level_);
    const bool fractions = wbTakesFractions();
    // Only "new" lifts a depth limit; a deep one stands in for none. Depths go as "sd"
    // and as "depth": Fairy-Max, Sjeng and Fairy-Stockfish know only the one, Phalanx
    // only the other, and each refuses the other harmlessly.
    if (depthLimited_ && level_.mode != LEVEL_DEPTH && level_.mode != LEVEL_MATE_SEARCH) {
        // A timed level after a depth or mate limit raises the limit out of the way, since only
        // "new" could clear it.
        send("sd 99\ndepth 99\n");
        depthLimited_ = false;
    }
    switch (level_.mode) {
        case LEVEL_DEPTH:
            // One move per 9999 minutes keeps the clock from limiting the search; the depth
            // commands then set the limit.
            send("level 1 9999 0\n");
            if (level_.depth1 > 0) {  // a new object's level names no depth
                const std::string n = std::to_string(level_.depth1);
                send("sd " + n + "\ndepth " + n + "\n");
                depthLimited_ = true;
            }
            break;
        case LEVEL_MATE_SEARCH: {
            const std::string text = profile_.formatLevel(level_);
            if (!text.empty()) send(text);
            // Marked as depth-limited so that a later timed level sends "sd 99" first.
            depthLimited_ = true;
            break;
        }
        case LEVEL_TOURNAMENT:
            // For example, 40 moves in 7200000 ms with no increment becomes "level 40 120 0".
            send("level " + std::to_string(level_.moves1) + " " + baseTime(t1) + " 0\n");
            break;
        case LEVEL_TIME_PER_MOVE:
        case LEVEL_AVERAGE_TIME:
            // Whole seconds, or any time for a decimal-reading engine, go as "st", for example "st
            // 2" or "st 0.2". An integer-only engine gets 1500 ms as "level 1 0:02 0", clocked by
            // wbSendTimes. The max with 1 keeps "st" from reading 0.
            if (t1 % 1000 == 0 || fractions)
                send("st " + seconds(std::max<std::int64_t>(t1, 1)) + "\n");
            else
                send("level 1 " + baseTime(t1) + " 0\n");
            break;
        case LEVEL_INCREMENT:
            // An integer-only engine gets the increment truncated to whole seconds: 2500 ms is
            // sent as "2", while a decimal-reading engine gets "2.5".
            send("level 0 " + baseTime(t1) + " " + seconds(fractions ? t2 : t2 / 1000 * 1000) +
                 "\n");
            break;
        // Any other mode goes out as the profile formats it.
        default: {
            const std::string text = profile_.formatLevel(level_);
            if (!text.empty()) send(text);
        }
    }
}

void CChessEngine::wbForce(bool on) {
    // In analyze mode force changes are skipped and forceMode_ keeps its value.
    if (analyzeMode_) return;
    if (on) {
        send(profile_.forceString);
    } else {
        // Leaving force mode resends the force string and then the color string of the side to
        // move in game_.
        send(profile_.forceString);
        send(game_.sideToMove() == 0 ? profile_.colorStringw : profile_.colorStringb);
    }
    forceMode_ = on;
}

void CChessEngine::wbAnalyze(bool on) {
    // Engines that did not offer "analyze" have both strings empty (see wbFeatures), so this does
    // nothing for them.
    if (profile_.setAnalyseMode.empty() || profile_.exitAnalyseMode.empty()) return;
    if (on) {
        // Force mode goes in first, so the engine does not start a move of its own before
        // analyzing.
        if (!forceMode_) {
            send(profile_.forceString);
            forceMode_ = true;
        }
        send(profile_.setAnalyseMode);
        analyzeMode_ = true;
    } else if (analyzeMode_) {
        // forceMode_ stays true after leaving analyze mode, so the next synchronise or compute
        // handles leaving force.
        send(profile_.exitAnalyseMode);
        analyzeMode_ = false;
    }
}

void CChessEngine::wbSendPosition() {
    // knownPly_ -1 means the engine has no moves, so wbSynchronise resends every ply from the
    // start position. The depth limit is dropped because the "new" below lifts it.
    knownPly_ = -1;
    lastPv_ = {};
    depthLimited_ = false;
    if (analyzeMode_) {
        // In analyze mode only "new" is sent, and the force and analyze flags keep their values.
        send("new\n");
    } else {
        send(profile_.newGameString);
        forceMode_ = false;
    }
    if (game_.chess960()) send("variant fischerandom\n");
    // A Chess960 game always names its start: the variant alone leaves it open.
    if (!game_.startsFromInitialPosition() || game_.chess960()) {
        const CHSBRD& start = game_.start();
        // editMode 1 is set when the engine offers feature setboard=1.
        if (profile_.editMode == 1) {
            // In force mode, as xboard does: engines left out of it after "new"
            // play both sides from the new position (Phalanx, HoiChess).
            if (!forceMode_) wbForce(true);
            send("setboard " + game_.startFen() + "\n");
        } else {
            if (start.color == 1) {
                // Edit mode puts White on move; a pawn move first hands the move to Black.
                send("force\na2a3\n");
                // The "force" just sent leaves the engine in force mode, and the flag must say so.
                forceMode_ = true;
            }
            send(profile_.editString);
            // Upper-case letters as xboard itself writes them: some engines
            // (Fairy-Max) place nothing for lower-case ones.
            static constexpr char kLetters[] = " PNBRQK";
            // White's pieces go first, then the swap string, then Black's pieces and another swap.
            // (c & 7) % 7 keeps the index within kLetters, so code 7 maps to the blank.
            for (int side = 0; side < 2; ++side) {
                for (int sq = 0; sq < 64; ++sq) {
                    const std::uint8_t c = start.board[sq];
                    if (!c || ((c & chess::kBlackBit) ? 1 : 0) != side) continue;
                    char line[8];
                    std::snprintf(line, sizeof line, "%c%c%c\n", kLetters[(c & 7) % 7],
                                  'a' + sq % 8, '1' + sq / 8);
                    send(line);
                }
                send(profile_.swapColorString);
            }
            send(profile_.editEndString);
        }
    }
    // Pondering, book and level are sent only outside analyze mode, and always in this order with
    // the level last.
    if (!analyzeMode_) {
        // params_ bit 1 is pondering and bit 4 is the book. sentParams_ records what went out, so
        // wbSynchronise later resends only changed bits.
        send((params_ & 1) ? profile_.ponderOn : profile_.ponderOff);
        if (!profile_.bookOn.empty() && !profile_.bookOff.empty())
            send((params_ & 4) ? profile_.bookOn : profile_.bookOff);
        sentParams_ = params_;
        paramsSentOnce_ = true;
        wbSendLevel();
    }
}

void CChessEngine::wbSynchronise(bool computing) {
    // n is the index of the game's last ply and k the last ply the engine has. -1 means none, and
    // -2 (set by wbMove after an illegal move) means the games differ.
    const int n = game_.plies() - 1;
    int& k = knownPly_;
    // A mismatch, or an engine ahead of the game with no undo command, is rebuilt from scratch by
    // wbSendPosition.
    if (k < -1 || (k > n && profile_.undoMoveString.empty())) {
        wbAnalyze(false);
        wbSendPosition();
        sleepMs(profile_.outputMoveDelay);
    }
    // The engine stays out of force mode only when it is in sync, or one ply behind while it is to
    // compute. For example, k=5 and n=6 when computing just sends the opponent's move, which the
    // engine answers, while k=3 and n=6 first enters force mode.
    if (!(k <= n && n <= k + 1 && (computing || n == k))) {
        if (!forceMode_) wbForce(true);
        if (!analyzeMode_) {
            // Before any parameters have been sent, changed is 7, so every bit counts as changed.
            const int changed = paramsSentOnce_ ? (params_ ^ sentParams_) : 7;
            if ((changed & 1) && !profile_.ponderOn.empty() && !profile_.ponderOff.empty())
                send((params_ & 1) ? profile_.ponderOn : profile_.ponderOff);
            if ((changed & 4) && !profile_.bookOn.empty() && !profile_.bookOff.empty())
                send((params_ & 4) ? profile_.bookOn : profile_.bookOff);
            sentParams_ = params_;
            paramsSentOnce_ = true;
            // The pending ICS name goes out once, and only to an engine that offered feature
            // ics=1.
            if (!icsNamePending_.empty() && featureIcs_) {
                send("ics " + icsNamePending_ + "\n");
                icsNamePending_.clear();
            }
        }
    }
    // Taking back more than two plies, for example from k=8 to n=5, leaves analyze mode first.
    if (k - n > 2) wbAnalyze(false);
    // Plies are taken back one at a time, with the profile's delay after each.
    while (k > n) {
        send(profile_.undoMoveString);
        --k;
        sleepMs(profile_.outputMoveDelay);
    }
    // More than two moves to send likewise leaves analyze mode before they are sent.
    if (n - k > 2) wbAnalyze(false);
    bool sent = false;
    while (k < n) {
        const int index = k + 1;
        // The last move, sent outside force mode, makes the engine reply at once, so its clocks
        // must arrive just before it. The side to move in game_ is then the engine's color.
        if (index == n && computing && !forceMode_ && !analyzeMode_ &&
            ((profile_.options & 2) || wbPerMoveByClock())) {
            engineColor_ = game_.sideToMove();
            wbSendTimes();
        }
        // Chess960 castling goes as the king taking its rook, as xboard sends it;
        // "O-O" from the engine is read as well.
        const std::string text = featureSan_ ? game_.san(index) : coordinateText(game_.move(index));
        send(featureUsermove_ ? "usermove " + text + "\n" : text + "\n");
        k = index;
        sent = true;
        sleepMs(profile_.outputMoveDelay);
    }
    if (computing) {
        engineColor_ = game_.sideToMove();
        // If the engine was in force mode, or no move was sent because it was already in sync,
        // nothing has started it yet: color, clocks and the compute string follow, in that order.
        if (forceMode_ || !sent) {
            send(game_.sideToMove() == 0 ? profile_.colorStringw : profile_.colorStringb);
            if ((profile_.options & 2) || wbPerMoveByClock()) wbSendTimes();
            send(profile_.computeString);
        }
        forceMode_ = false;
    }
}

// Returns E_UNEXPECTED before start, S_FALSE for a finished game or a failed write, and S_OK if
// already computing. writeFailed_ is cleared first, so the check after wbSynchronise sees only
// this call's failures.
Status CChessEngine::wbStartComputerMove() {
    std::unique_lock lock(mutex_);
    if (!started_) return E_UNEXPECTED;
    if (gameState_ == GAME_OVER) return S_FALSE;
    if (search_ & SEARCH_COMPUTING) return S_OK;
    writeFailed_ = false;
    if (analyzeMode_) wbAnalyze(false);
    search_ = SEARCH_COMPUTING;
    wbSynchronise(true);
    if (writeFailed_ || engineEnded_) {
        search_ = 0;
        return S_FALSE;
    }
    stats_ = {};
    // These start the watch that wbNudge keeps: up to two pings for an engine that stays silent.
    computeSentAt_ = std::chrono::steady_clock::now();
    nudgesLeft_ = 2;
    searchHeard_ = false;
    // The first move asked for starts the clocks, and lastClockUpdate_ marks when they started.
    if (gameState_ == GAME_IDLE || gameState_ == GAME_CLOCKS_STOPPED) {
        gameState_ = GAME_CLOCKS_RUNNING;
        lastClockUpdate_ = std::chrono::steady_clock::now();
    }
    return S_OK;
}

// GNU Chess 6 at times leaves the last command of a burst ("go", or the move it is
// to answer) unprocessed until more input comes, on a loaded machine even with the
// line gap. An engine that stays silent after being asked to move gets a "ping",
// which every engine offering it must take at any time.
void CChessEngine::wbNudge() {
    using namespace std::chrono;
    // Nudges happen only while computing, with an engine that offered ping, outside analyze mode
    // and while nudges remain.
    if (!(search_ & SEARCH_COMPUTING) || !featurePing_ || nudgesLeft_ <= 0 || analyzeMode_) return;
    // searchHeard_ is set by wbThinking on the first thinking line of this search.
    if (searchHeard_) {
        nudgesLeft_ = 0;  // it is searching: it took the command
        return;
    }
    const auto now = steady_clock::now();
    // Pings are at least 400 ms apart, so two nudges cover roughly the first 1.2 s of silence.
    if (now - computeSentAt_ < 400ms) return;
    // This shares the counter with wbMove's fence pings; the pong of a nudge never matches
    // fencePing_, so wbParse just drops it.
    send("ping " + std::to_string(++pingsSent_) + "\n");
    computeSentAt_ = now;
    --nudgesLeft_;
}

Status CChessEngine::wbStartPondering() {
    std::unique_lock lock(mutex_);
    if (!started_) return E_UNEXPECTED;
    // A running computer move is left alone and counts as success.
    if (search_ & SEARCH_COMPUTING) return S_OK;
    if (gameState_ == GAME_OVER) return S_FALSE;
    // Without computing, the engine enters force mode unless it already has every ply; it then
    // analyzes or stays in force as analyzeParam asks.
    wbSynchronise(false);
    if (analyzeParam())
        wbAnalyze(true);
    else
        wbAnalyze(false);
    search_ = SEARCH_PONDERING;
    return S_OK;
}

// ---------------------------------------------------------------- output

void CChessEngine::wbFeatures(const std::string& rest) {
    // Reads name=value pairs, with the value either quoted or running to the next space, for
    // example: ping=1 myname="Foo 1.0" done=1.
    std::size_t i = 0;
    bool done1 = false;
    while (i < rest.size()) {
        while (i < rest.size() && rest[i] == ' ') ++i;
        const std::size_t nameStart = i;
        while (i < rest.size() && rest[i] != '=' && rest[i] != ' ') ++i;
        const std::string name = rest.substr(nameStart, i - nameStart);
        if (name.empty()) break;
        // A name with no '=' gets no reply; the loop resumes at the space after it.
        if (i >= rest.size() || rest[i] != '=') continue;  // a name without value
        ++i;
        std::string value;
        if (i < rest.size() && rest[i] == '"') {
            // An unclosed quote makes the value run to the end of the line.
            const std::size_t close = rest.find('"', i + 1);
            value =
                rest.substr(i + 1, close == std::string::npos ? std::string::npos : close - i - 1);
            i = close == std::string::npos ? rest.size() : close + 1;
        } else {
            const std::size_t end = rest.find(' ', i);
            value = rest.substr(i, end == std::string::npos ? std::string::npos : end - i);
            i = end == std::string::npos ? rest.size() : end;
        }
        // Non-numeric values such as names read as 0.
        const int number = std::atoi(value.c_str());
        bool known = true;
        if (name == "setboard") {
            // setboard=0 leaves the edit mode the profile already had.
            if (number == 1) profile_.editMode = 1;
        } else if (name == "san") {
            featureSan_ = number == 1;
        } else if (name == "usermove") {
            featureUsermove_ = number == 1;
        } else if (name == "time") {
            // Option bit 2 tells wbSynchronise to send "time" and "otim" before moves.
            if (number == 1)
                profile_.options |= 2;
            else
                profile_.options &= ~2;
        } else if (name == "analyze") {
            // Empty strings make wbAnalyze a no-op for an engine without analyze.
            profile_.setAnalyseMode = number == 1 ? "analyze\n" : "";
            profile_.exitAnalyseMode = number == 1 ? "exit\n" : "";
        } else if (name == "myname") {
            profile_.nameRev = value;
        } else if (name == "ics") {
            featureIcs_ = number == 1;
        } else if (name == "name") {
            featureName_ = number == 1;
        } else if (name == "done") {
            // done=0 means more features follow, so the configured wait applies; done=1 ends the
            // wait.
            if (number == 0) {
                featureWaitMs_ = timeouts_.featureDone0WaitMs;
            } else {
                featureWaitMs_ = 0;
                done1 = true;
            }
        } else if (name == "ping") {
            featurePing_ = number == 1;
        } else if (name == "option") {
            known = wbOption(value);
        } else if (name == "playother" || name == "draw" || name == "sigint" || name == "sigterm" ||
                   name == "reuse" || name == "variants" || name == "colors" || name == "pause") {
        } else {
            known = false;
        }
        // Each named feature with a value gets exactly one "accepted" or "rejected" reply, in
        // order.
        send((known ? "accepted " : "rejected ") + name + "\n");
    }
    // Only done=1 ends negotiation. Stored option values that differ from their defaults are
    // marked unsent, so they go with the next new game.
    if (done1) {
        featureDone_ = true;
        featuresNegotiated_ = true;
        // Stored values of the engine's options go with the next new game.
        if (profile_.loadVariableValues() == S_OK)
            for (auto& v : profile_.variables)
                if (startsWith(v.command, "option ") && v.value != v.defaultValue) v.sent = false;
    }
}

// feature option="NAME -TYPE [VALUE ...]": the engine's setting becomes a variable,
// set with "option NAME=VALUE" (a button: "option NAME").
bool CChessEngine::wbOption(const std::string& text) {
    // Text looks like "Hash -spin 64 1 1024": the name is what precedes " -", so a dash at
    // position 0 means no name and the option is refused.
    const std::size_t dash = text.find(" -");
    if (dash == std::string::npos || dash == 0) return false;
    const std::string name = singleLine(text.substr(0, dash));
    // '%' and '=' would break the command template "option NAME=%NAME%", so such names are
    // refused.
    if (name.find('%') != std::string::npos || name.find('=') != std::string::npos) return false;
    const std::size_t typeEnd = text.find(' ', dash + 2);
    const std::string type = text.substr(
        dash + 2, typeEnd == std::string::npos ? std::string::npos : typeEnd - dash - 2);
    const std::string rest = typeEnd == std::string::npos ? "" : text.substr(typeEnd + 1);
    const auto args = splitWords(rest);
    EngineVariable v;
    v.name = name;
    v.command = "option " + name + "=%" + name + "%\n";
    if (type == "check") {
        v.definition = "Integer(0|1)";
        // A check option without a value defaults to "0".
        v.defaultValue = args.empty() ? "0" : args[0];
    } else if (type == "spin" || type == "slider") {
        // For example, "64 1 1024" needs all three values and gives Integer(1-1024) with default
        // 64.
        if (args.size() < 3) return false;
        v.definition = "Integer(" + args[1] + "-" + args[2] + ")";
        v.defaultValue = args[0];
    } else if (type == "combo") {
        std::string choices;
        std::size_t at = 0;
        // Items are split at "///", and a leading '*' marks the default; without one the first
        // item is the default. For example, "Normal /// *Fast" gives String(Normal|Fast) with
        // default Fast. Running to rest.size() includes the last item, and rest.size() + 1 ends
        // the loop.
        while (at <= rest.size()) {
            const std::size_t sep = rest.find("///", at);
            std::string item =
                rest.substr(at, sep == std::string::npos ? std::string::npos : sep - at);
            at = sep == std::string::npos ? rest.size() + 1 : sep + 3;
            while (!item.empty() && item.back() == ' ') item.pop_back();
            while (!item.empty() && item.front() == ' ') item.erase(0, 1);
            const bool chosen = !item.empty() && item.front() == '*';
            if (chosen) item.erase(0, 1);
            // Empty items, and items containing '|', the choice separator, are dropped; if none
            // remain the option is refused.
            if (item.empty() || item.find('|') != std::string::npos) continue;
            if (chosen || v.defaultValue.empty()) v.defaultValue = item;
            choices += (choices.empty() ? "" : "|") + item;
        }
        if (choices.empty()) return false;
        v.definition = "String(" + choices + ")";
    } else if (type == "string" || type == "file" || type == "path") {
        v.definition = type == "string" ? "String" : type == "file" ? "Filename" : "Directory";
        // The default is the whole rest, spaces included.
        v.defaultValue = rest;
    } else if (type == "button" || type == "save" || type == "reset") {
        v.definition = "Action";
        // Buttons carry no value, so their command has no placeholder.
        v.command = "option " + name + "\n";
    } else {
        return false;
    }
    // A variable the profile already defines is kept, and the option still counts as accepted.
    if (profile_.findVariable(name)) return true;  // the profile's own definition stands
    v.value = v.defaultValue;
    // The variable starts at its default, so it is marked sent and goes out only once changed.
    v.sent = true;  // the engine has its default
    profile_.variables.push_back(std::move(v));
    return true;
}

void CChessEngine::wbMove(const std::string& text, Outbox& out) {
    // The search state is taken and cleared before anything else. timeSent_ is cleared so a later
    // "Error" is not read as a refusal of the clocks.
    timeSent_ = false;
    const int state = search_;
    search_ = 0;
    const bool computing = state & SEARCH_COMPUTING;
    if (state & SEARCH_STOP) {
        // The host cancelled this search: the answer is taken back, in force mode, or
        // the engine starts a search of its own for the other side (Sjeng). Whatever
        // it still says before the pong belongs to the cancelled search.
        wbForce(true);
        // The move is undone in force mode, and the numbered ping makes wbParse drop the cancelled
        // search's moves and results until the matching pong.
        send(profile_.undoMoveString);
        if (featurePing_) {
            fencePing_ = ++pingsSent_;
            send("ping " + std::to_string(fencePing_) + "\n");
        }
        if (computing) {
            // An empty move still closes the host's pending computer move.
            out.move = std::make_unique<MAINVAR>();
            out.move->iCommand = MAINVAR_MOVE;
        }
        return;
    }
    std::string t = text;
    // The last character is upper-cased, so a promotion such as "e7e8q" reads "e7e8Q"; digits and
    // '+' are unchanged.
    if (!t.empty())
        t.back() = static_cast<char>(std::toupper(static_cast<unsigned char>(t.back())));
    auto played = game_.play(t);
    if (!played) {
        std::fprintf(stderr, "relayon: %s played an illegal move \"%s\" in %s\n",
                     profile_.displayName().c_str(), text.c_str(), fen_.c_str());
        // -2 makes the next wbSynchronise rebuild the position with wbSendPosition.
        knownPly_ = -2;  // the engine's game and ours differ now
        if (computing) {
            out.move = std::make_unique<MAINVAR>();
            out.move->iCommand = MAINVAR_MOVE;
            out.sleepBeforeMove = true;
        }
        return;
    }
    // knownPly_ counts the engine's move, while game_ is rolled back so it stays at the host's
    // position. Once the host plays the move, n equals k again.
    knownPly_ = game_.plies() - 1;
    game_.undo();
    MAINVAR reply{};
    // If the last computing PV began with this move, its depth, score and line go with the move;
    // otherwise a depth-1 line of just this move is reported and kept.
    if (lastPv_.vlen > 0 && sameMove(lastPv_.bstvar[0], *played)) {
        reply = lastPv_;
    } else {
        reply.vlen = 1;
        reply.depth = 1;
        reply.bstvar[0] = *played;
        lastPv_ = reply;
    }
    // A move that arrives while only pondering produces no output.
    if (computing) {
        reply.iCommand = MAINVAR_MOVE;
        out.move = std::make_unique<MAINVAR>(reply);
        out.sleepBeforeMove = true;
    }
}

void CChessEngine::wbGameEnd(int result, int msg, const std::string& line, Outbox& out,
                             bool mateFirst) {
    // Results are 1 for a White win, 2 for a Black win and 3 for a draw, as wbParse maps "1-0",
    // "0-1" and "1/2".
    result_ = result;
    const bool computing = search_ & SEARCH_COMPUTING;
    search_ = 0;
    if (eventMask_ & EVENT_MSG) {
        // For "opponent mates" and "computer mates", a checkmate message goes before the text.
        if (mateFirst)
            out.calls.push_back([](IChessEngineSite* s) { s->OutputMsg(MSG_CHECKMATE, 0, 0, ""); });
        out.calls.push_back(
            [msg, line](IChessEngineSite* s) { s->OutputMsg(msg, 0, 0, line.c_str()); });
    }
    // An empty move ends the host's pending computer move.
    if (computing) {
        out.move = std::make_unique<MAINVAR>();
        out.move->iCommand = MAINVAR_MOVE;
    }
}

void CChessEngine::wbCurrentMove(int depth, int left, int total, const std::string& move,
                                 Outbox& out) {
    // Moves of three characters or fewer, such as "Nf3", are ignored.
    if (move.size() <= 3) return;
    auto played = game_.play(move);
    if (!played) return;
    game_.undo();
    // The move is copied out, since game_ was just undone and the call runs later.
    const EVAR ev = *played;
    // Depth and total share one value: for example, depth 7 and total 30 give 7 + 7680 = 7687.
    const auto d = static_cast<std::int16_t>(depth + 256 * total);
    const auto l = static_cast<std::int16_t>(left);
    out.calls.push_back([d, l, ev](IChessEngineSite* s) { s->OutputNextMove(d, l, ev); });
}

void CChessEngine::wbBookMovesLine(const std::string& rest) {
    int number = 0, count = 0, used = 0;
    // Reads "[3/5]=e2e4 Priority=2 Score=15". %n records where the move begins, and used stays 0
    // when '=' is missing, so the line is dropped.
    if (std::sscanf(rest.c_str(), "[%d/%d]=%n", &number, &count, &used) < 2 || used == 0) return;
    std::string tail = rest.substr(static_cast<std::size_t>(used));
    // '=' becomes a space, so each "key=value" splits into two words.
    for (char& c : tail)
        if (c == '=') c = ' ';
    auto w = splitWords(tail);
    // At most 32 moves are stored; further ones are dropped, but the last-of-count check below
    // still runs.
    if (!w.empty() && bookMoves_.NmbrOfMoves < 32) {
        if (auto played = game_.play(w[0])) {
            game_.undo();
            BMOVE& b = bookMoves_.MOVES[bookMoves_.NmbrOfMoves++];
            b = BMOVE{};
            b.move = *played;
            // Keys and values pair up from word 1 onward; a trailing key without a value is
            // ignored.
            for (std::size_t i = 1; i + 1 < w.size(); i += 2) {
                if (w[i] == "Priority" && std::atoi(w[i + 1].c_str()) < 3) b.flag |= 0x40;
                if (w[i] == "Score")
                    b.score = static_cast<std::int8_t>(std::atoi(w[i + 1].c_str()));
            }
        }
    }
    // The list is done when the number reaches the count, for example "[5/5]".
    if (number == count) bookMovesDone_ = true;
}

void CChessEngine::wbThinking(const std::string& line, Outbox& out) {
    int depth = 0, used = 0;
    char mark = 0;
    int score = 0;
    double time = 0, nodes = 0;
    // Reads "depth score time nodes pv", for example "12 35 150 1234567 e4 e5". mark takes the
    // character right after the depth, a space or a mark such as '.'; used is where the PV begins.
    if (std::sscanf(line.c_str(), " %d%c %d %lf %lf%n", &depth, &mark, &score, &time, &nodes,
                    &used) < 5 ||
        used == 0)
        return;
    const bool computing = search_ & SEARCH_COMPUTING;
    const bool pondering = search_ & SEARCH_PONDERING;
    // Any well-formed thinking line while computing stops wbNudge, even if nothing is reported.
    if (computing) searchHeard_ = true;
    if (!(eventMask_ & EVENT_MAINVAR)) return;
    if (!(computing || pondering)) return;
    if (!(computing || (eventMask_ & EVENT_PONDER_MAINVAR) || analyzeParam())) return;
    std::string moves = line.substr(static_cast<std::size_t>(used));
    const std::size_t first = moves.find_first_not_of(" \t");
    // A PV that begins with '(' is not reported.
    if (first != std::string::npos && moves[first] == '(') return;
    if (profile_.options & 1) {
        // Option bit 1 makes negative scores mean Black's advantage. While pondering, the engine
        // thinks for the side not to move in game_, so that side is used instead.
        const int side = (computing || analyzeMode_) ? game_.sideToMove() : 1 - game_.sideToMove();
        if (side == 1) score = -score;
    }
    stats_.analize_cnt = static_cast<std::uint32_t>(nodes);
    // Time is in centiseconds, at least 1 to avoid dividing by zero. For example, 1234567 nodes in
    // 150 cs gives 823044 per second.
    const double t = time <= 0 ? 1 : time;
    stats_.AvgNodesPerSec = static_cast<std::uint32_t>(nodes * 100 / t);
    stats_.MaxNodesPerSec = std::max(stats_.MaxNodesPerSec, stats_.AvgNodesPerSec);

    MAINVAR mv{};
    int played = 0;
    // If the last PV's first move can be played here, it leads the ponder line, so the line starts
    // from the move the engine expects.
    if (pondering && !analyzeMode_ && lastPv_.vlen > 0 && game_.play(lastPv_.bstvar[0])) {
        mv.bstvar[mv.vlen++] = lastPv_.bstvar[0];
        ++played;
    }
    // Non-moves are skipped and the first unplayable move ends the line; game_ is unwound
    // afterwards by counting the moves played.
    for (auto& w : splitWords(moves)) {
        if (mv.vlen >= MAINVAR_MAX_MOVES) break;
        if (!looksLikeMove(w)) continue;
        auto m = game_.play(w);
        if (!m) break;
        ++played;
        mv.bstvar[mv.vlen++] = *m;
    }
    for (int i = 0; i < played; ++i) game_.undo();
    mv.iCommand = computing ? MAINVAR_THINKING : MAINVAR_PONDERING;
    mv.depth = static_cast<std::int16_t>(depth);
    // The score is clamped to the int16 range before the cast.
    mv.score = static_cast<std::int16_t>(std::clamp(score, -32767, 32767));
    // Only computing lines are kept, for wbMove to compare with the final move.
    if (computing) lastPv_ = mv;
    if (mv.vlen > 0) out.calls.push_back([mv](IChessEngineSite* s) { s->OutputMainVar(&mv); });
}

void CChessEngine::wbParse(const std::string& line, Outbox& out) {
    if (line.empty()) return;
    const std::string& prefix = profile_.infoPrefix;
    // A line that is exactly the prefix is not info. Info lines are otherwise consumed, forwarded
    // only when sendEngineInfo_ is set.
    if (!prefix.empty() && prefix.size() < line.size() && startsWith(line, prefix)) {
        if (sendEngineInfo_) {
            const std::string rest = line.substr(prefix.size());
            out.calls.push_back(
                [rest](IChessEngineSite* s) { s->OutputMsg(MSG_ENGINE_INFO, 0, 0, rest.c_str()); });
        }
        return;
    }
    const auto w = splitWords(line);
    if (!w.empty() && w[0] == "pong") {
        // Only the pong carrying the fence's number ends the fence; nudge pongs are ignored.
        if (fencePing_ != 0 && w.size() >= 2 && std::atoi(w[1].c_str()) == fencePing_)
            fencePing_ = 0;
        return;
    }
    // These checks come before the move and game-end parsing below, so nothing from a cancelled
    // search reaches the host.
    if (fencePing_ != 0) {
        // Moves and game ends of a cancelled search; thinking lines pass.
        if ((w.size() == 2 && w[0] == "move") || (w.size() == 3 && w[1] == "...") ||
            startsWith(line, "My move is") || startsWith(line, "1-0") || startsWith(line, "0-1") ||
            startsWith(line, "1/2") || startsWith(line, "resign")) {
            std::fprintf(stderr, "relayon: %s: dropped \"%s\" of a cancelled search\n",
                         profile_.displayName().c_str(), line.c_str());
            return;
        }
    }
    // Accepts "move e2e4" and "1. ... e2e4".
    if (w.size() == 2 && w[0] == "move") return wbMove(w[1], out);
    if (w.size() == 3 && w[1] == "...") return wbMove(w[2], out);
    // GNU Chess 6 also states its move so; after leaving analyze mode only so. Taken
    // while the move is awaited: after "1. ... e2e4" the search is over already.
    if (w.size() == 5 && w[0] == "My" && w[1] == "move" && w[2] == "is" && w[3] == ":" &&
        (search_ & SEARCH_COMPUTING))
        return wbMove(w[4], out);
    // Skipping the first character matches both "Illegal move" and "illegal move".
    if ((line.size() > 1 && startsWith(std::string_view(line).substr(1), "llegal move")) ||
        startsWith(line, "Error")) {
        // Only an answer about the clocks themselves: engines also refuse other
        // commands (a level's "depth"), and those answers may follow "time".
        const bool aboutClocks = line.find("time") != std::string::npos ||
                                 line.find("otim") != std::string::npos ||
                                 line.find(':') == std::string::npos;
        if (timeSent_ && aboutClocks) {
            // The engine does not know "time": stop sending the clocks.
            profile_.options &= ~6;
            timeSent_ = false;
        }
        return;
    }
    // With engineColor_ 0 (White), the opponent's win is result 2 and the engine's is result 1.
    const int opponentWins = engineColor_ == 0 ? 2 : 1;
    const int engineWins = engineColor_ == 0 ? 1 : 2;
    if (startsWith(line, "1-0")) return wbGameEnd(1, MSG_SHOW_TEXT, line, out, false);
    if (startsWith(line, "0-1")) return wbGameEnd(2, MSG_SHOW_TEXT, line, out, false);
    if (startsWith(line, "1/2")) return wbGameEnd(3, MSG_SHOW_TEXT, line, out, false);
    if (startsWith(line, "White resign")) return wbGameEnd(2, MSG_RESIGNS, line, out, false);
    if (startsWith(line, "Black resign")) return wbGameEnd(1, MSG_RESIGNS, line, out, false);
    // The resign forms are tested first. A line starting "White" counts as a White win only if it
    // is not a move prompt and does not mention Black.
    if (startsWith(line, "White") && !isPrompt(line) && line.find("Black") == std::string::npos)
        return wbGameEnd(1, MSG_SHOW_TEXT, line, out, false);
    if (startsWith(line, "Black") && !isPrompt(line))
        return wbGameEnd(2, MSG_SHOW_TEXT, line, out, false);
    // The engine's own resignation gives the win to its opponent.
    if (startsWith(line, "resign") || startsWith(line, "computer resigns"))
        return wbGameEnd(opponentWins, MSG_RESIGNS, line, out, false);
    if (startsWith(line, "opponent mates"))
        return wbGameEnd(opponentWins, MSG_SHOW_TEXT, line, out, true);
    if (startsWith(line, "computer mates"))
        return wbGameEnd(engineWins, MSG_SHOW_TEXT, line, out, true);
    // The side to move is mated: with Black (1) to move, White wins, result 1.
    if (startsWith(line, "checkmate"))
        return wbGameEnd(game_.sideToMove() == 1 ? 1 : 2, MSG_SHOW_TEXT, line, out, false);
    if (startsWith(line, "Draw") || line.find("game is a draw") != std::string::npos)
        return wbGameEnd(3, MSG_SHOW_TEXT, line, out, false);
    if (startsWith(line, "feature ")) {
        wbFeatures(line.substr(8));
        // The name is announced once, after done=1 has ended negotiation.
        if (featureDone_ && featuresNegotiated_ && !nameAnnounced_) {
            nameAnnounced_ = true;
            announceName(out);
        }
        return;
    }
    // Reads "stat01: time nodes depth left total move", for example "stat01: 1234 56789 8 3 30
    // e2e4".
    if (startsWith(line, "stat01:")) {
        if (!(eventMask_ & EVENT_NEXTMOVE)) return;
        if (!((search_ & SEARCH_COMPUTING) || (eventMask_ & EVENT_PONDER_MAINVAR) ||
              analyzeParam()))
            return;
        int time = 0, nodes = 0, depth = 0, left = 0, total = 0;
        char move[64] = {};
        if (std::sscanf(line.c_str() + 7, " %d %d %d %d %d %63s", &time, &nodes, &depth, &left,
                        &total, move) == 6)
            wbCurrentMove(depth, left, total, move, out);
        return;
    }
    if (startsWith(line, "var:")) {
        // rest skips the spaces after "var:"; an all-space line leaves it empty.
        const std::string rest = line.substr(line.find_first_not_of(' ', 4) == std::string::npos
                                                 ? line.size()
                                                 : line.find_first_not_of(' ', 4));
        if (startsWith(rest, "curmov=")) {
            if (!(eventMask_ & EVENT_NEXTMOVE)) return;
            int depth = 0, left = 0, total = 0;
            char move[64] = {};
            // Reads "curmov= depth left total move", the same fields wbCurrentMove takes from
            // stat01.
            if (std::sscanf(rest.c_str() + 7, " %d %d %d %63s", &depth, &left, &total, move) == 4)
                wbCurrentMove(depth, left, total, move, out);
        } else if (startsWith(rest, "bookmoves")) {
            wbBookMovesLine(rest.substr(9));
        }
        return;
    }
    // The engine's tell commands go to the host as opponent messages, with the whole line and its
    // command word.
    static constexpr const char* kTells[] = {"tellopponent ", "tellothers ",    "tellall ",
                                             "telluser ",     "tellusererror ", "askuser ",
                                             "tellics ",      "tellicsnoalias "};
    for (const char* t : kTells) {
        if (startsWith(line, t)) {
            if (eventMask_ & EVENT_MSG)
                out.calls.push_back([line](IChessEngineSite* s) {
                    s->OutputMsg(MSG_TO_OPPONENT, 0, 0, line.c_str());
                });
            return;
        }
    }
    // Anything else is tried as a thinking line; wbThinking ignores lines that do not parse.
    wbThinking(line, out);
}

}  // namespace zw::relayon
