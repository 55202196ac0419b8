// The tool's files: .tnx, PGN, start positions, report templates, command line.
#include <gtest/gtest.h>

#include "tnx_env.h"
#include "zw/chess/notation.h"
#include "zw/engine/level_ms.h"
#include "zw/tnx/command_line.h"
#include "zw/tnx/game_record.h"
#include "zw/tnx/html_template.h"
#include "zw/tnx/referee.h"
#include "zw/tnx/secret_store.h"
#include "zw/tnx/start_positions.h"
#include "zw/tnx/tnx_file.h"

namespace zw::tnx {
namespace {

using namespace testing;

// A paused three-engine match built to exercise each encoding path: quoted text, a host with a
// port, a password that must not be written, a seed needing both 32-bit halves, engine state with
// NUL bytes, two books each, and ownLevel set on engine 1 alone. finished {0, 1, 3} has a gap, so
// the main body's count of two finished games differs from the exact set in the trailing section.
MatchDocument sampleMatch() {
    MatchDocument d;
    d.params.cycles = 3;
    d.params.type = ScheduleType::OneAgainstAll;
    d.params.event = "Test \"event\"";
    d.params.ftpHost = "ftp.example.org:2121";
    d.params.ftpPassword = "secret";
    d.params.sprt = true;
    d.params.sprtSetup = {-1.5, 4.5, 0.1, 0.2};
    d.params.openingOrder = {true, 0x1234567890ull, 8, 3};
    for (int i = 0; i < 3; ++i) {
        EngineEntry e;
        e.name = "Engine " + std::to_string(i);
        e.profileKey = "key" + std::to_string(i);
        e.books = {"a.bk", "b.bk"};
        e.state = std::string("\0\1\2", 3);
        e.spec = "cmd=/usr/games/x proto=uci tc=1+0.01";
        e.ownLevel = i == 1;
        setLevelTime2Ms(e.level, 10);
        d.engines.push_back(e);
    }
    d.state = MatchState::Paused;
    d.standings.reset(3);
    // Engine 0 wins with white, then draws as black; the test below expects halfPoints(0, 1) to be
    // 3 from these two games.
    d.standings.record(0, 1, GameResult::WhiteWins);
    d.standings.record(1, 0, GameResult::Draw);
    d.finished = {0, 1, 3};
    return d;
}

// Round trip through the main body and the trailing section together; the exact finished set and
// the SPRT and opening settings come from the trailing section.
TEST(TnxFile, RoundTripsAMatchInTheMiddleOfACycle) {
    const MatchDocument d = sampleMatch();
    const std::string bytes = encodeTnx(d);
    // The magic is written by Writer::u32, low byte first.
    EXPECT_EQ(bytes.substr(0, 4), "1XNT");
    // encodeTnx writes an empty text into the password slot.
    EXPECT_EQ(bytes.find("secret"), std::string::npos) << "the password stays out of the file";
    MatchDocument back;
    ASSERT_EQ(decodeTnx(bytes, back), "");
    EXPECT_EQ(back.params.cycles, 3);
    EXPECT_EQ(back.params.type, ScheduleType::OneAgainstAll);
    EXPECT_EQ(back.params.event, d.params.event);
    EXPECT_EQ(back.params.ftpHost, d.params.ftpHost);
    // 0.2 passes through "0.200000" and strtod back to the same double, so exact equality holds.
    EXPECT_EQ(back.params.sprtSetup.beta, 0.2);
    EXPECT_EQ(back.params.openingOrder.seed, 0x1234567890ull);
    ASSERT_EQ(back.engines.size(), 3u);
    EXPECT_EQ(back.engines[2].books, d.engines[2].books);
    EXPECT_EQ(back.engines[1].state, d.engines[1].state);
    EXPECT_TRUE(back.engines[1].ownLevel);
    EXPECT_EQ(levelTime2Ms(back.engines[1].level), 10);
    EXPECT_EQ(back.state, MatchState::Paused);
    EXPECT_EQ(back.finished, d.finished);
    // Game 2 is the first index missing from {0, 1, 3}.
    EXPECT_EQ(back.nextUnfinished(6), 2);
    EXPECT_EQ(back.standings.halfPoints(0, 1), 3);
    EXPECT_EQ(back.standings.tally(1).draws, 1);
}

// 184 bytes claiming a paused match two billion games in (found by the fuzzer).
constexpr const char* kHugePausedMatch =
    "\x31\x58\x4e\x54\x0e\x00\x00\x00\x75\x00\x0e\x00\x00\x00\x00\x00\x0e\x01\x00\x00\xff\x09"
    "\x00\x00\x00\x00\x00\x00\x00\x00\x31\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
    "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
    "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x06\x00"
    "\x00\x00\x00\x00\x30\x00\x00\x00\x00\x00\x00\x00\x00\x32\x00\x5f\x5f\x5f\x5f\x5f\x5f\x5f"
    "\x5f\x5f\x5f\x5f\x5f\x5f\x5f\x5f\x5f\x5f\x5f\x5f\x5f\x5f\x5f\x5f\x5f\x5f\x5f\x5f\x5f\x5f"
    "\x5f\x5f\x5f\x5f\x5f\x5f\x5f\x5f\x5f\x5f\x5f\x5f\x5f\x5f\x5f\x5f\x5f\x5f\x5f\x5f\x5f\x5f"
    "\x5f\x5f\x5f\x5f\x5f\x5f\x5f\x5f\x5f\x5f\x5f\x5f\x5f\x5f\x5f\x5f\x5f\x5f\x5f\x5f\x5f\x5f"
    "\x5f\x5f\x5f\x5f\x5f\x00\x00\x11";

// Each damaged input must return a message and leave the target document as it was, because
// decodeTnx fills a local copy and moves it only on success.
TEST(TnxFile, RefusesDamagedFilesWithoutTouchingTheDocument) {
    const std::string good = encodeTnx(sampleMatch());
    MatchDocument doc;
    doc.params.event = "unchanged";
    std::string wrongMagic = good;
    wrongMagic[0] = 'X';
    std::string oldVersion = good;
    // Byte 4 is the low byte of the version, so 9 falls below the oldest accepted version, 10.
    oldVersion[4] = 9;
    // Dropping the last three bytes leaves the section's size larger than what remains, so
    // getExtension reports the section as cut.
    for (const auto& [what, bytes] : std::vector<std::pair<std::string, std::string>>{
             {"magic", wrongMagic},
             {"version", oldVersion},
             {"cut", good.substr(0, good.size() / 2)},
             {"empty", ""},
             {"cut extension", good.substr(0, good.size() - 3)},
             {"paused at game 2^31 of a tiny schedule", std::string(kHugePausedMatch, 184)}}) {
        EXPECT_NE(decodeTnx(bytes, doc), "") << what;
        EXPECT_EQ(doc.params.event, "unchanged") << what;
    }
    // Refused at the count, before millions of finished games are taken.
    EXPECT_NE(decodeTnx(std::string(kHugePausedMatch, 184), doc)
                  .find("more games played than the schedule holds"),
              std::string::npos);
    // Every prefix fails cleanly, none crashes or reads beyond the end; only the
    // plain archive without our trailing section is a whole file.
    const std::size_t plain = good.find("ZWX1");
    // Steps of three cut into many different fields while keeping the run short.
    for (std::size_t n = 0; n < good.size(); n += 3)
        if (n != plain) {
            EXPECT_NE(decodeTnx(good.substr(0, n), doc), "")
                << n << " of " << good.size() << " plain " << plain;
        }
}

// The variant and the book fields came after the first files with the trailing
// section; those files read as standard games without a book limit.
TEST(TnxFile, KeepsTheVariantAndReadsOlderFilesAsStandard) {
    // Round trip with the newer trailing fields set, then the same bytes reshaped as an older
    // writer's output.
    MatchDocument d = sampleMatch();
    d.params.chess960 = true;
    d.params.bookDepth = 12;
    const std::string bytes = encodeTnx(d);
    MatchDocument back;
    ASSERT_EQ(decodeTnx(bytes, back), "");
    EXPECT_TRUE(back.params.chess960);
    EXPECT_EQ(back.params.bookDepth, 12);

    // The same file as the earlier writer made it: without the variant flag, the
    // book depth and the (empty) learning folder.
    const std::size_t added = 4 + 4 + 1;
    std::string older = bytes.substr(0, bytes.size() - added);
    // The section size is the little-endian u32 right after the four tag bytes.
    const std::size_t sizeAt = older.find("ZWX1") + 4;
    // Without the tag, find returns npos and sizeAt would equal npos + 4.
    ASSERT_NE(sizeAt, std::string::npos + 4);
    std::uint32_t size = 0;
    for (int i = 0; i < 4; ++i)
        size |= static_cast<std::uint32_t>(static_cast<unsigned char>(older[sizeAt + i]))
                << (8 * i);
    // The size shrinks by the nine bytes removed, so the section ends right after the finished
    // list.
    size -= added;
    for (int i = 0; i < 4; ++i) older[sizeAt + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
    // getExtension reaches end before the optional fields and leaves their defaults.
    ASSERT_EQ(decodeTnx(older, back), "");
    EXPECT_FALSE(back.params.chess960);
    EXPECT_EQ(back.params.bookDepth, 0);
    EXPECT_EQ(back.finished, d.finished) << "the fields before the new ones are untouched";
}

// Passwords are kept per host and user, outside the match file and under the test's private home.
TEST(FtpPassword, KeptPrivateOutsideTheMatchFileAndRemovedWhenCleared) {
    const auto home = privateHome();
    std::string warning;
    // A newline inside the password must survive storing and loading.
    ASSERT_TRUE(storeFtpPassword("ftp.example.org:2121", "me", "pa\nss", warning));
    EXPECT_NE(warning, "") << "without a keyring the user is told where it is";
    EXPECT_TRUE(storeFtpPassword("other.org", "me", "two", warning));
    EXPECT_EQ(loadFtpPassword("ftp.example.org:2121", "me"), "pa\nss");
    // The same host with another user finds nothing.
    EXPECT_EQ(loadFtpPassword("ftp.example.org:2121", "you"), "");
    std::string kept;
    // Every stored file must be readable and writable by its owner alone, and the second password
    // must not appear verbatim in any of them.
    for (const auto& f : fs::recursive_directory_iterator(home / "data"))
        if (f.is_regular_file()) {
            kept += readAll(f.path());
            EXPECT_EQ(fs::status(f.path()).permissions() & fs::perms::all,
                      fs::perms::owner_read | fs::perms::owner_write)
                << f.path();
        }
    EXPECT_NE(kept, "");
    EXPECT_EQ(kept.find("two"), std::string::npos);
    // Storing an empty password removes that entry and leaves the other host's entry in place.
    ASSERT_TRUE(storeFtpPassword("ftp.example.org:2121", "me", "", warning));
    EXPECT_EQ(loadFtpPassword("ftp.example.org:2121", "me"), "");
    EXPECT_EQ(loadFtpPassword("other.org", "me"), "two");
}

// With fresh standings, no finished games and the Idle state, the main body writes no matrix and
// the section takes its zero path; decoding must still give one zero tally per engine.
TEST(TnxFile, ANewMatchWithoutResultsReadsBack) {
    MatchDocument d = sampleMatch();
    d.standings = Standings();
    d.finished.clear();
    d.state = MatchState::Idle;
    MatchDocument back;
    ASSERT_EQ(decodeTnx(encodeTnx(d), back), "");
    EXPECT_EQ(back.standings.engines(), 3);
    EXPECT_EQ(back.standings.tally(2).played, 0);
}

// saveTnx then loadTnx through a real file; a path that does not exist fails at file_size.
TEST(TnxFile, SavesAtomicallyAndLoads) {
    const auto home = privateHome();
    const auto file = home / "m.tnx";
    ASSERT_EQ(saveTnx(file, sampleMatch()), S_OK);
    MatchDocument back;
    EXPECT_EQ(loadTnx(file, back), "");
    EXPECT_EQ(back.engines.size(), 3u);
    EXPECT_NE(loadTnx(home / "missing.tnx", back), "");
}

// Builds a game from a set-up position and checks the tags and movetext that gamePgn writes.
TEST(GamePgn, StandardTagsAndTheReasonReadBack) {
    Referee r;
    ASSERT_TRUE(r.setFen("rn1qkb1r/pp2pppp/5n2/3p1b2/3P4/2N1P3/PP3PPP/R1BQKBNR w KQkq - 0 1"));
    GameRecord g;
    g.white = "Engine \"A\"";
    g.black = "B";
    // The test expects Round "2.3" from cycle 1 and game 2, each shown one higher.
    g.cycle = 1;
    g.gameInCycle = 2;
    g.startFen = r.board().startFen();
    g.timeControl = "1+0.01";
    g.started = 1'700'000'000;
    for (const char* m : {"Qb3", "Qd7", "Nf3"}) {
        ASSERT_TRUE(r.board().play(m));
        // Each move is stored with its comment, which is written in braces after the move.
        g.moves.push_back({r.board().move(r.board().plies() - 1), "+0.10/4 0.012s"});
    }
    g.result = GameResult::WhiteWins;
    g.reason = "Black makes an illegal move: e7e2";
    g.termination = "illegal move";
    const std::string pgn = gamePgn(g);
    // Quotes in a player's name are escaped with backslashes; SetUp and FEN appear for the set-up
    // position, and the empty record below has neither.
    for (const char* tag :
         {"[Event \"?\"]", "[Date \"2023.11.1", "[Round \"2.3\"]", "[White \"Engine \\\"A\\\"\"]",
          "[Result \"1-0\"]", "[SetUp \"1\"]", "[FEN \"rn1qkb1r/", "[TimeControl \"1+0.01\"]",
          "[Termination \"illegal move\"]"})
        EXPECT_NE(pgn.find(tag), std::string::npos) << tag << "\n" << pgn;
    EXPECT_NE(pgn.find("1. Qb3 {+0.10/4 0.012s} 1... Qd7"), std::string::npos) << pgn;
    // The reason is the last comment, right before the result and a blank line.
    EXPECT_NE(pgn.find("Black makes an illegal move: e7e2} 1-0\n\n"), std::string::npos) << pgn;

    // A record with no moves and no start position still writes the reason and the result.
    GameRecord empty;
    empty.result = GameResult::BlackWins;
    empty.reason = "White's engine has ended";
    const std::string e = gamePgn(empty);
    EXPECT_EQ(e.find("[SetUp"), std::string::npos);
    EXPECT_NE(e.find("\n\n{White's engine has ended} 0-1\n\n"), std::string::npos) << e;
}

// loadText's second argument picks PGN over EPD.
TEST(StartPositions, EpdAndPgnPerCycle) {
    StartPositions epd;
    // The comment line and the unreadable line are skipped, leaving two positions; the id opcode
    // becomes the name.
    ASSERT_EQ(
        epd.loadText("# comment\n"
                     "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - bm e5; id \"one\";\n"
                     "not a position\n"
                     "8/8/4k3/8/8/4K3/4P3/8 w - -\n",
                     false),
        "");
    ASSERT_EQ(epd.size(), 2u);
    EXPECT_EQ(epd.forCycle(0).name, "one");
    EXPECT_EQ(epd.forCycle(2).fen, epd.forCycle(0).fen) << "the file is read again from its start";
    // The order fields are random, seed, plies and start, as in sampleMatch; start 2 makes cycle 0
    // take the second position.
    epd.setOrder({false, 0, -1, 2});
    EXPECT_EQ(epd.forCycle(0).fen.substr(0, 11), "8/8/4k3/8/8");
    epd.setOrder({true, 42, -1, 1});
    // With random order, the same seed and cycle must pick the same position each time.
    const auto a = epd.forCycle(5).fen;
    EXPECT_EQ(epd.forCycle(5).fen, a) << "random order is a function of the seed and cycle";

    StartPositions pgn;
    // The comment and the variation in parentheses are dropped from the moves, and the Opening tag
    // names the position.
    ASSERT_EQ(
        pgn.loadText("[Event \"x\"]\n[Opening \"Sicilian\"]\n\n1. e4 c5 {a comment with a b c} "
                     "2. Nf3 (2. Nc3 Nc6) d6 3. d4 *\n\n"
                     "[FEN \"8/8/4k3/8/8/4K3/4P3/8 w - - 0 1\"]\n\n1. e3 *\n",
                     true),
        "");
    ASSERT_EQ(pgn.size(), 2u);
    const auto first = pgn.forCycle(0);
    EXPECT_EQ(first.name, "Sicilian");
    EXPECT_EQ(first.moves, (std::vector<std::string>{"e4", "c5", "Nf3", "d6", "d4"}));
    EXPECT_EQ(pgn.forCycle(1).fen, "8/8/4k3/8/8/4K3/4P3/8 w - - 0 1");
    // plies 3 cuts the first line to its first three moves.
    pgn.setOrder({false, 0, 3, 1});
    EXPECT_EQ(pgn.forCycle(0).moves.size(), 3u);
    // A text with no position at all is an error.
    EXPECT_NE(StartPositions().loadText("nothing here\n", false), "");
}

// setText refuses a template that lacks the required variables.
TEST(HtmlTemplate, VariablesDollarsAndEscaping) {
    HtmlTemplate t;
    EXPECT_FALSE(t.setText("<p>$TITLE$</p>")) << "needs $POWEREDBY$ and $METATAGS$";
    // $$ becomes one $, an unknown variable is left as written, and a lone $ at the end stays.
    ASSERT_TRUE(t.setText("$METATAGS$|$$|$NAME$|$UNKNOWN$|$POWEREDBY$|end $"));
    // The callback appends a variable's text and returns false for names it does not know; 10
    // becomes the refresh content in the meta tags.
    const std::string page = t.render(
        [](std::string_view name, std::string& out) {
            if (name == "NAME")
                out += htmlEscape("<script>alert('x')</script> & \"co\"");
            else if (name == "POWEREDBY")
                out += "P";
            else
                return false;
            return true;
        },
        10);
    EXPECT_NE(page.find("charset=utf-8"), std::string::npos);
    EXPECT_NE(page.find("content=\"10\""), std::string::npos);
    EXPECT_NE(page.find("|$|&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &amp; "
                        "&quot;co&quot;|$UNKNOWN$|P|end $"),
              std::string::npos)
        << page;
    // With 0, no Refresh tag is written.
    EXPECT_EQ(t.render({}, 0).find("Refresh"), std::string::npos);
}

// Engines take their words up to the next option; --each applies its words to every engine, but an
// engine's own tc is kept.
TEST(CommandLine, OptionsAndEngineWords) {
    CommandLine c;
    ASSERT_EQ(parseCommandLine({"--engine",      "cmd=/usr/games/stockfish",
                                "proto=uci",     "tc=40/60",
                                "name=SF",       "--engine",
                                "conf=fruit",    "--each",
                                "tc=1+0.01",     "timemargin=50",
                                "--tournament",  "gauntlet",
                                "--rounds",      "3",
                                "--games",       "1",
                                "--sprt",        "elo0=0",
                                "elo1=5",        "alpha=0.1",
                                "--draw",        "movenumber=40",
                                "movecount=8",   "score=10",
                                "--resign",      "movecount=3",
                                "score=600",     "twosided=true",
                                "--openings",    "file=o.pgn",
                                "order=random",  "plies=6",
                                "--srand",       "7",
                                "--concurrency", "2",
                                "--pgnout",      "g.pgn"},
                               c),
              "");
    // gauntlet maps to OneAgainstAll, timemargin to timeMarginMs, and the o.pgn openings file sets
    // startPositionsPgn.
    const auto& p = c.doc.params;
    EXPECT_EQ(p.type, ScheduleType::OneAgainstAll);
    EXPECT_EQ(p.cycles, 3);
    EXPECT_EQ(p.gamesPerEncounter, 1);
    EXPECT_TRUE(p.sprt);
    EXPECT_EQ(p.sprtSetup.alpha, 0.1);
    EXPECT_EQ(p.drawRule.moveCount, 8);
    EXPECT_TRUE(p.resignRule.twoSided);
    EXPECT_TRUE(p.startPositionsPgn);
    EXPECT_TRUE(p.openingOrder.random);
    EXPECT_EQ(p.openingOrder.seed, 7u);
    EXPECT_EQ(p.timeMarginMs, 50);
    ASSERT_EQ(c.doc.engines.size(), 2u);
    EXPECT_EQ(c.doc.engines[0].name, "SF");
    // Copied out: the record is packed, and a reference to its field would be misaligned.
    const int mode = c.doc.engines[0].level.mode;
    EXPECT_EQ(mode, LEVEL_TOURNAMENT) << "the engine's own words win";
    EXPECT_EQ(c.doc.engines[1].profileKey, "fruit");
    // Engine 1 has no tc of its own, so it takes tc=1+0.01 from --each.
    EXPECT_EQ(levelTime2Ms(c.doc.engines[1].level), 10);

    // One book for every engine, with its depth, selection and learning folder.
    CommandLine b;
    // --book applies one book to every engine: GUI books on, engine books off, and
    // distribution=learned stored as 1.
    ASSERT_EQ(parseCommandLine({"--engine", "cmd=/x", "depth=1", "--engine", "cmd=/y", "depth=1",
                                "--book", "/etc/hostname", "bookdepth=8", "distribution=learned",
                                "variation=20", "learn=/tmp/l", "--rounds", "2"},
                               b),
              "");
    EXPECT_EQ(b.doc.params.bookDepth, 8);
    EXPECT_EQ(b.doc.params.learningDir, "/tmp/l");
    EXPECT_EQ(b.doc.params.cycles, 2) << "the book's words end at the next option";
    for (const auto& e : b.doc.engines) {
        EXPECT_TRUE(e.useGuiBooks);
        EXPECT_FALSE(e.useEngineBooks);
        EXPECT_EQ(e.books, std::vector<std::string>{"/etc/hostname"});
        EXPECT_EQ(e.distribution, 1);
        EXPECT_EQ(e.variation, 20);
    }

    // Each list must be refused: a lone engine, tc mixed with nodes, engines without a limit,
    // three games per encounter, elo0 above elo1, an unknown engine word, --run followed by engine
    // words, --resume alone, an unknown option, and --book without a path, with a missing file,
    // with depth 0, with an unknown distribution or with an unknown word.
    struct Bad {
        std::vector<std::string> args;
    } bad[] = {
        {{"--engine", "cmd=/x", "tc=1"}},
        {{"--engine", "cmd=/x", "tc=1", "--engine", "cmd=/y", "nodes=1000"}},
        {{"--engine", "cmd=/x", "--engine", "cmd=/y"}},
        {{"--engine", "cmd=/x", "tc=1", "--engine", "cmd=/y", "tc=1", "--games", "3"}},
        {{"--engine", "cmd=/x", "tc=1", "--engine", "cmd=/y", "tc=1", "--sprt", "elo0=5",
          "elo1=0"}},
        {{"--engine", "cmd=/x", "tc=1", "--engine", "bogus=1", "tc=1"}},
        {{"--run", "m.tnx", "--engine", "cmd=/x"}},
        {{"--resume"}},
        {{"--frobnicate"}},
        {{"--engine", "cmd=/x", "tc=1", "--engine", "cmd=/y", "tc=1", "--book"}},
        {{"--engine", "cmd=/x", "tc=1", "--engine", "cmd=/y", "tc=1", "--book", "/no/book.bin"}},
        {{"--engine", "cmd=/x", "tc=1", "--engine", "cmd=/y", "tc=1", "--book", "/etc/hostname",
          "bookdepth=0"}},
        {{"--engine", "cmd=/x", "tc=1", "--engine", "cmd=/y", "tc=1", "--book", "/etc/hostname",
          "distribution=best"}},
        {{"--engine", "cmd=/x", "tc=1", "--engine", "cmd=/y", "tc=1", "--book", "/etc/hostname",
          "colour=white"}},
    };
    for (const auto& b : bad) {
        CommandLine x;
        EXPECT_NE(parseCommandLine(b.args, x), "") << b.args.back();
    }
}

// writeEngineProfiles turns command-line engines into profile files under the given home and
// reports the folder it used.
TEST(CommandLine, ProfilesOfCommandLineEngines) {
    const auto home = privateHome();
    CommandLine c;
    ASSERT_EQ(parseCommandLine({"--engine", "cmd=/bin/cat", "proto=uci", "arg=-u", "option.Hash=16",
                                "depth=3", "--engine", "cmd=/bin/cat", "proto=xboard", "st=0.5"},
                               c),
              "");
    std::vector<std::string> dirs;
    ASSERT_EQ(writeEngineProfiles(c.doc, home, dirs), "");
    const std::string ini = readAll(home / "relayon.ini");
    // The command is quoted and its arg appended; the test expects Protocol=16 for uci and
    // Protocol=2 for xboard.
    EXPECT_NE(ini.find("EnginePath=\"/bin/cat\" -u"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Protocol=16"), std::string::npos);
    EXPECT_NE(ini.find("Protocol=2"), std::string::npos);
    // option.Hash=16 goes to the separate options file.
    EXPECT_NE(readAll(home / "relayon.zwevar").find("Hash=16"), std::string::npos);
    EXPECT_EQ(dirs[0], home.string());
    // A command that does not exist makes writing the profiles fail.
    c.doc.engines[1].spec = "cmd=/no/such/engine proto=uci";
    EXPECT_NE(writeEngineProfiles(c.doc, home, dirs), "");
}

}  // namespace
}  // namespace zw::tnx
