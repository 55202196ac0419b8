/*
 * Turns tester-style arguments into a MatchDocument. parseCommandLine walks the arguments once,
 * taking each option's words either as the next argument or up to the next one starting with "--".
 * Engine SPECs and several options are then split into key=value words by words(). applyEngineSpec
 * checks each SPEC and sets the engine's level and some match-wide parameters. writeEngineProfiles
 * later reads the cmd=, proto=, dir=, arg= and option. words again to write adapter profile files.
 * Every function reports failure as text, empty on success.
 */
#include "zw/tnx/command_line.h"

#include <charconv>
#include <map>

#include "zw/chess/castling.h"
#include "zw/engine/level_ms.h"
#include "zw/profile_file.h"
#include "zw/tnx/time_control.h"

namespace zw::tnx {

namespace {

// SPEC words: key=value separated by blanks; a value may be quoted with "...".
std::vector<std::pair<std::string, std::string>> words(const std::string& text,
                                                       std::string& error) {
    // Only blanks separate words, and a quoted value is taken verbatim with no escapes. For
    // example, cmd=/e/x name="A B" ponder gives (cmd, /e/x), (name, A B) and (ponder, empty); a
    // key without '=' gets an empty value. On an unclosed quote the result is empty and error is
    // set.
    std::vector<std::pair<std::string, std::string>> out;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') ++i;
        if (i >= text.size()) break;
        std::string key, value;
        while (i < text.size() && text[i] != '=' && text[i] != ' ') key += text[i++];
        if (i < text.size() && text[i] == '=') {
            ++i;
            if (i < text.size() && text[i] == '"') {
                const auto close = text.find('"', i + 1);
                if (close == std::string::npos) {
                    error = "unclosed quote in \"" + text + "\"";
                    return {};
                }
                value = text.substr(i + 1, close - i - 1);
                i = close + 1;
            } else {
                while (i < text.size() && text[i] != ' ') value += text[i++];
            }
        }
        out.emplace_back(key, value);
    }
    return out;
}

// The whole text must be a number in lo..hi; from_chars takes no leading '+' or blanks, so "+5", "
// 5" and "" all fail.
bool toInt(const std::string& s, long long lo, long long hi, long long& v) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc() && p == s.data() + s.size() && v >= lo && v <= hi;
}

// strtod must consume the whole text; v == v is false only for NaN, which is refused. strtod reads
// the decimal point of the current locale.
bool toDouble(const std::string& s, double& v) {
    if (s.empty()) return false;
    char* end = nullptr;
    v = std::strtod(s.c_str(), &end);
    return *end == 0 && v == v;
}

// The words of one option up to the next "--" argument.
std::vector<std::string> optionWords(const std::vector<std::string>& args, std::size_t& i) {
    // Advances i to the last word taken, so the caller's loop resumes at the next option. For
    // --engine cmd=x tc=1 --rounds 2 it returns the two words and leaves i on "tc=1". A value can
    // therefore never begin with "--".
    std::vector<std::string> out;
    while (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) out.push_back(args[++i]);
    return out;
}

// Maps a protocol name to the adapter's Protocol value; empty means the name is refused.
std::string protocolKey(const std::string& proto) {
    if (proto == "uci") return "16";
    if (proto == "xboard" || proto == "winboard") return "2";
    return {};
}

}  // namespace

// Any argument after the program name starting with "--" selects command-line mode; "-h" alone
// does not.
bool wantsCommandLine(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]).rfind("--", 0) == 0) return true;
    return false;
}

// Words are applied in order, so a later tc= or st= replaces an earlier one; with --each
// prepended, the engine's own words win. cmd, proto, dir, arg and option. are only checked here
// and are used by writeEngineProfiles. timemargin and ponder set match-wide parameters, so the
// last engine naming them decides for all.
std::string applyEngineSpec(const std::string& spec, EngineEntry& e, MatchParameters& params) {
    std::string error;
    const auto ws = words(spec, error);
    if (!error.empty()) return error;
    std::optional<LEVEL> level;
    int depth = 0;
    for (const auto& [k, v] : ws) {
        long long n = 0;
        if (k == "conf") {
            e.profileKey = v;
        } else if (k == "cmd" || k == "proto" || k == "dir" || k == "arg" ||
                   k.rfind("option.", 0) == 0) {
            if (v.empty() && k != "arg") return "\"" + k + "\" needs a value";
            if (k == "proto" && protocolKey(v).empty()) return "proto must be uci or xboard";
        } else if (k == "name") {
            e.name = v;
        } else if (k == "tc") {
            level = parseTimeControl(v, error);
            if (!level) return error;
        } else if (k == "st") {
            const auto ms = parseSeconds(v);
            LEVEL l{};
            l.mode = LEVEL_TIME_PER_MOVE;
            // st= makes a time-per-move level; setLevelTime1Ms may refuse the value too.
            if (!ms || *ms <= 0 || !setLevelTime1Ms(l, *ms)) return "bad st=" + v;
            level = l;
        } else if (k == "depth") {
            if (!toInt(v, 1, 999, n)) return "bad depth=" + v;
            depth = static_cast<int>(n);
        } else if (k == "nodes") {
            return "nodes= is not available: the engine adapter has no node-count level";
        } else if (k == "timemargin") {
            if (!toInt(v, 0, 3600000, n)) return "bad timemargin=" + v;
            params.timeMarginMs = static_cast<std::int32_t>(n);
        } else if (k == "ponder") {
            params.pondering = true;
        } else {
            return "unknown engine word \"" + k + "\"";
        }
    }
    // depth= either adds a depth limit to a time level or, alone, makes a depth level. tc=40/60
    // depth=12 keeps the 40/60 level with depth1 12, while depth=12 alone gives LEVEL_DEPTH with
    // depth1 12.
    if (depth > 0) {
        if (!level) {
            level = LEVEL{};
            level->mode = LEVEL_DEPTH;
        }
        level->depth1 = static_cast<std::int16_t>(depth);
    }
    // ownLevel is set only when some level word was given; parseCommandLine refuses engines
    // without it.
    if (level) {
        e.ownLevel = true;
        e.level = *level;
    }
    return {};
}

std::string writeEngineProfiles(const MatchDocument& doc, const std::filesystem::path& dir,
                                std::vector<std::string>& profileDirs) {
    // One entry per engine; it stays empty for engines without cmd=, which use the adapter's own
    // profiles.
    profileDirs.assign(doc.engines.size(), {});
    for (std::size_t i = 0; i < doc.engines.size(); ++i) {
        const auto& e = doc.engines[i];
        std::string error;
        const auto ws = words(e.spec, error);
        if (!error.empty()) return error;
        // UCI unless proto= says otherwise; for cmd, proto and dir the last word counts, while
        // arg= words accumulate.
        std::string cmd, proto = "uci", engineDir;
        std::vector<std::string> args;
        std::vector<std::pair<std::string, std::string>> options;
        for (const auto& [k, v] : ws) {
            if (k == "cmd") cmd = v;
            if (k == "proto") proto = v;
            if (k == "dir") engineDir = v;
            if (k == "arg") args.push_back(v);
            if (k.rfind("option.", 0) == 0) options.emplace_back(k.substr(7), v);
        }
        if (cmd.empty()) continue;  // a profile key of the adapter's own profiles
        if (!std::filesystem::exists(cmd)) return "no engine at " + cmd;
        // The adapter splits EnginePath at the closing quote; no shell sees it.
        std::string path = "\"" + cmd + "\"";
        for (const auto& a : args) {
            // A quote inside an argument would move the adapter's split point, so it is refused.
            if (a.find('"') != std::string::npos) return "an engine argument may not hold a quote";
            path += " " + a;
        }
        const std::string key = e.profileKey;
        // Every cmd= engine shares one relayon.ini in dir, with one section per profile key;
        // loading before each save keeps the sections written for earlier engines.
        ProfileFile ini(dir / "relayon.ini");
        ini.load();
        ini.setString(key, "EnginePath", path);
        ini.setString(key, "Protocol", protocolKey(proto));
        if (!engineDir.empty()) ini.setString(key, "EngineDir", engineDir);
        // "sd" is the protocol's depth command; the adapter's default "depth" is
        // GNU Chess's own, which other engines refuse and then think for 9999 minutes.
        if (proto != "uci") ini.setString(key, "Level0", "level 1 9999 0\\nsd %1\\n");
        // When TNX_TRAFFIC_LOG_PREFIX is set, each profile gets a Logfile made of that prefix, its
        // key and ".log".
        if (const char* t = std::getenv("TNX_TRAFFIC_LOG_PREFIX"))
            ini.setString(key, "Logfile", std::string(t) + key + ".log");
        if (failed(ini.save())) return "cannot write the engine profiles in " + dir.string();
        if (!options.empty()) {
            if (proto != "uci") return "option.NAME=VALUE is for UCI engines";
            // UCI options go to a second file, relayon.zwevar, under the same profile key.
            ProfileFile vars(dir / "relayon.zwevar");
            vars.load();
            for (const auto& [k, v] : options) vars.setString(key, k, v);
            if (failed(vars.save())) return "cannot write the engine options in " + dir.string();
        }
        profileDirs[i] = dir.string();
    }
    return {};
}

std::string parseCommandLine(const std::vector<std::string>& args, CommandLine& out) {
    // Everything is built in a local CommandLine and moved into out only on success, so out is
    // unchanged when an error is returned.
    CommandLine c;
    auto& p = c.doc.params;
    // A tester's match: no log or PGN unless asked for, and no idle seconds.
    p.logFile.clear();
    p.pgnFile.clear();
    p.pauseMs = 50;
    p.startDelayMs = 50;
    std::vector<std::string> engineSpecs;
    std::string each, bookFile;
    // Book settings apply to every engine, so they are held here until the engines exist;
    // variation defaults to 50.
    std::int32_t bookDistribution = 0, bookVariation = 50;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Joins the option's words with single blanks, so shell quoting is lost: the argument
        // "name=A B" becomes name=A plus a key B. A value with blanks must carry its own quotes,
        // as 'name="A B"'.
        auto rest = [&] {
            auto w = optionWords(args, i);
            std::string s;
            for (auto& x : w) s += (s.empty() ? "" : " ") + x;
            return s;
        };
        // Takes the next argument whatever it looks like, even one starting with "--"; false only
        // at the end of the list.
        auto one = [&](std::string& v) {
            if (i + 1 >= args.size()) return false;
            v = args[++i];
            return true;
        };
        std::string v;
        long long n = 0;
        if (a == "--help" || a == "-h") {
            c.help = true;
        } else if (a == "--engine") {
            engineSpecs.push_back(rest());
        } else if (a == "--each") {
            each = rest();
        } else if (a == "--tournament") {
            if (!one(v)) return "--tournament needs a type";
            if (v == "round-robin")
                p.type = ScheduleType::RoundRobin;
            else if (v == "gauntlet")
                p.type = ScheduleType::OneAgainstAll;
            else if (v == "round-robin-one-colour" || v == "round-robin-one-color")
                p.type = ScheduleType::RoundRobinOneColour;
            else
                return "unknown tournament type " + v;
        } else if (a == "--rounds") {
            if (!one(v) || !toInt(v, 1, 9999999, n)) return "--rounds needs 1 to 9999999";
            p.cycles = static_cast<std::int32_t>(n);
        } else if (a == "--games") {
            if (!one(v) || !toInt(v, 1, 2, n)) return "--games needs 1 or 2";
            p.gamesPerEncounter = static_cast<std::int32_t>(n);
        } else if (a == "--openings") {
            std::string error;
            // If words fails it returns nothing, so the loop is skipped and the error is returned
            // after it.
            for (const auto& [k, val] : words(rest(), error)) {
                if (k == "file")
                    p.startPositionsFile = val;
                else if (k == "format" && (val == "epd" || val == "pgn"))
                    p.startPositionsPgn = val == "pgn";
                else if (k == "order" && (val == "sequential" || val == "random"))
                    p.openingOrder.random = val == "random";
                else if (k == "plies" && toInt(val, 0, 10000, n))
                    p.openingOrder.plies = static_cast<int>(n);
                else if (k == "start" && toInt(val, 1, 1 << 30, n))
                    p.openingOrder.start = static_cast<int>(n);
                else
                    return "bad --openings word \"" + k + "=" + val + "\"";
            }
            if (!error.empty()) return error;
            if (p.startPositionsFile.empty()) return "--openings needs file=F";
        } else if (a == "--variant") {
            if (!one(v)) return "--variant needs standard or fischerandom";
            if (chess::isChess960Name(v))
                p.chess960 = true;
            else if (v == "standard" || v == "normal")
                p.chess960 = false;
            else
                return "--variant needs standard or fischerandom, not \"" + v + "\"";
        } else if (a == "--srand") {
            // Seeds from 0 to INT64_MAX; negative numbers are refused.
            if (!one(v) || !toInt(v, 0, INT64_MAX, n)) return "--srand needs a number";
            p.openingOrder.seed = static_cast<std::uint64_t>(n);
        } else if (a == "--book") {
            // The first word is the book file and must exist as a regular file. The rest are
            // re-joined and split by words() for the settings, which become every engine's
            // GUI-book settings below.
            const auto w = optionWords(args, i);
            if (w.empty()) return "--book needs a book file";
            std::error_code ec;
            if (!std::filesystem::is_regular_file(w[0], ec)) return "no book file " + w[0];
            bookFile = w[0];
            std::string error, ws;
            for (std::size_t k = 1; k < w.size(); ++k) ws += w[k] + " ";
            for (const auto& [k, val] : words(ws, error)) {
                if (k == "bookdepth" && toInt(val, 1, 10000, n))
                    p.bookDepth = static_cast<std::int32_t>(n);
                else if (k == "learn" && !val.empty())
                    p.learningDir = val;
                else if (k == "distribution" &&
                         (val == "uniform" || val == "learned" || val == "played"))
                    bookDistribution = val == "uniform" ? 0 : val == "learned" ? 1 : 2;
                else if (k == "variation" && toInt(val, 0, 100, n))
                    bookVariation = static_cast<std::int32_t>(n);
                else
                    return "bad --book word \"" + k + "=" + val + "\"";
            }
            if (!error.empty()) return error;
        } else if (a == "--concurrency") {
            if (!one(v) || !toInt(v, 1, 64, n)) return "--concurrency needs 1 to 64";
            p.concurrency = static_cast<std::int32_t>(n);
        } else if (a == "--maxmoves") {
            if (!one(v) || !toInt(v, 1, 999999, n)) return "--maxmoves needs 1 to 999999";
            p.maxMoves = static_cast<std::int32_t>(n);
            // A move limit also marks such games to count as draws.
            p.countAsDraw = true;
        } else if (a == "--draw" || a == "--resign") {
            std::string error;
            for (const auto& [k, val] : words(rest(), error)) {
                // Every value but twosided must be a number from 0 to 100000; the option name and
                // key together pick the rule field.
                const bool num = toInt(val, 0, 100000, n);
                if (a == "--draw" && k == "movenumber" && num)
                    p.drawRule.moveNumber = static_cast<int>(n);
                else if (a == "--draw" && k == "movecount" && num)
                    p.drawRule.moveCount = static_cast<int>(n);
                else if (a == "--draw" && k == "score" && num)
                    p.drawRule.score = static_cast<int>(n);
                else if (a == "--resign" && k == "movecount" && num)
                    p.resignRule.moveCount = static_cast<int>(n);
                else if (a == "--resign" && k == "score" && num)
                    p.resignRule.score = static_cast<int>(n);
                else if (a == "--resign" && k == "twosided" && (val == "true" || val == "false"))
                    p.resignRule.twoSided = val == "true";
                else
                    return "bad " + a + " word \"" + k + "=" + val + "\"";
            }
            if (!error.empty()) return error;
        } else if (a == "--sprt") {
            std::string error;
            p.sprt = true;
            for (const auto& [k, val] : words(rest(), error)) {
                double d = 0;
                // Each value is parsed as a number before its key is looked at, so a non-numeric
                // value is refused for any key; alpha and beta must lie strictly between 0 and 1.
                if (!toDouble(val, d)) return "bad --sprt value " + k + "=" + val;
                if (k == "elo0")
                    p.sprtSetup.elo0 = d;
                else if (k == "elo1")
                    p.sprtSetup.elo1 = d;
                else if (k == "alpha" && d > 0 && d < 1)
                    p.sprtSetup.alpha = d;
                else if (k == "beta" && d > 0 && d < 1)
                    p.sprtSetup.beta = d;
                else
                    return "bad --sprt word " + k + "=" + val;
            }
            if (!error.empty()) return error;
            // Checked once after all words, so their order does not matter.
            if (p.sprtSetup.elo1 <= p.sprtSetup.elo0) return "--sprt needs elo1 above elo0";
        } else if (a == "--pgnout") {
            if (!one(p.pgnFile)) return "--pgnout needs a file";
        } else if (a == "--log") {
            if (!one(p.logFile)) return "--log needs a file";
        } else if (a == "--html") {
            if (!one(p.htmlDir)) return "--html needs a folder";
        } else if (a == "--save") {
            if (!one(c.saveFile)) return "--save needs a file";
        } else if (a == "--run") {
            if (!one(c.runFile)) return "--run needs a match file";
        } else if (a == "--resume") {
            c.resume = true;
        } else if (a == "--event") {
            if (!one(p.event)) return "--event needs a text";
        } else if (a == "--site") {
            if (!one(p.site)) return "--site needs a text";
        } else {
            return "unknown option " + a;
        }
    }
    // --help skips every check below, though any bad option before or after it has already failed.
    if (c.help) {
        out = std::move(c);
        return {};
    }
    // With --run the engines come from the match file, which runCommandLine loads; the engine
    // checks below are skipped.
    if (!c.runFile.empty()) {
        if (!engineSpecs.empty()) return "--run takes its engines from the match file";
        out = std::move(c);
        return {};
    }
    if (c.resume) return "--resume goes with --run";
    if (engineSpecs.size() < 2) return "at least two --engine are needed";
    // Unless format=pgn was given, looksLikePgn decides the format from the file itself.
    if (p.startPositionsFile.size() && !p.startPositionsPgn)
        p.startPositionsPgn = looksLikePgn(p.startPositionsFile);
    for (std::size_t i = 0; i < engineSpecs.size(); ++i) {
        EngineEntry e;
        // --each words come first, so the engine's own words override them.
        e.spec = each.empty() ? engineSpecs[i] : each + " " + engineSpecs[i];
        if (auto err = applyEngineSpec(e.spec, e, p); !err.empty()) return err;
        // cmd= may come from --each as well. Such engines get profile keys tnx-engine-1,
        // tnx-engine-2 and so on by position, replacing any conf= key, and these keys name their
        // sections in the profile files.
        const bool hasCmd = e.spec.find("cmd=") != std::string::npos;
        if (!hasCmd && e.profileKey.empty()) return "an engine needs cmd=PATH or conf=KEY";
        if (hasCmd) e.profileKey = "tnx-engine-" + std::to_string(i + 1);
        if (e.name.empty()) {
            if (hasCmd) {
                const auto at = e.spec.find("cmd=");
                // The name defaults to the last path part of the cmd= value, read up to the next
                // blank: cmd=/opt/e/fast tc=1 gives "fast".
                std::string cmd = e.spec.substr(at + 4, e.spec.find(' ', at) - at - 4);
                e.name = std::filesystem::path(cmd).filename().string();
            } else {
                e.name = e.profileKey;
            }
        }
        if (!e.ownLevel) return "engine " + e.name + " has no time control (tc=, st= or depth=)";
        // A tester's engines play without their own books, as the adapter has
        // always told them; openings come from the openings file or --book.
        e.useEngineBooks = false;
        if (!bookFile.empty()) {
            e.useGuiBooks = true;
            e.books = {bookFile};
            e.distribution = bookDistribution;
            e.variation = bookVariation;
        }
        c.doc.engines.push_back(std::move(e));
    }
    // The match's own level is the first engine's; every engine has ownLevel set by now.
    c.doc.level = c.doc.engines[0].level;
    out = std::move(c);
    return {};
}

const char* usageText() {
    return "usage: tnx --engine SPEC --engine SPEC [--engine SPEC...] [--each SPEC] [options]\n"
           "       tnx --run MATCH.tnx [--resume]\n"
           "SPEC: conf=PROFILEKEY | cmd=PATH, proto=uci|xboard, name=N, dir=D, arg=A,\n"
           "      option.NAME=VALUE, tc=[MOVES/]SECONDS[+INCREMENT], st=SECONDS, depth=N,\n"
           "      timemargin=MS, ponder\n"
           "--tournament round-robin|gauntlet|round-robin-one-colour  --rounds N  --games 1|2\n"
           "--openings file=F [format=epd|pgn] [order=sequential|random] [plies=N] [start=N]\n"
           "--variant standard|fischerandom\n"
           "--book FILE [bookdepth=N] [distribution=uniform|learned|played] [variation=0-100]\n"
           "       [learn=DIR]\n"
           "--srand N  --concurrency N  --maxmoves N\n"
           "--draw movenumber=N movecount=N score=CP  --resign movecount=N score=CP "
           "[twosided=true]\n"
           "--sprt elo0=E0 elo1=E1 [alpha=A] [beta=B]  --pgnout FILE  --log FILE  --html DIR\n"
           "--save MATCH.tnx  --event TEXT  --site TEXT\n";
}

}  // namespace zw::tnx
