/*
 * Writes one finished game as PGN text. The tag section comes from the PGN writer, with the set-up
 * tag renamed and TimeControl and Termination tags added. The movetext follows, with each move's
 * comment and the game's end reason attached to the last move. Ply numbers start from the move
 * number and side to move of the set-up position, so numbering continues from that position.
 */
#include "zw/tnx/game_record.h"

#include <cstdio>

#include "zw/pgn/pgn_writer.h"

namespace zw::tnx {

namespace {

// Formats the local date as year.month.day with a zero-padded month and day.
std::string dateText(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%d.%02d.%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    return buf;
}

// Writes one tag line, escaping '"' and '\' with a backslash, e.g. value a"b gives [Name "a\"b"].
void appendTag(std::string& out, const char* name, const std::string& value) {
    out += '[';
    out += name;
    out += " \"";
    for (char c : value) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    out += "\"]\n";
}

}  // namespace

std::string gamePgn(const GameRecord& g) {
    // A record with no start time takes the current time.
    const std::string date = dateText(g.started ? g.started : std::time(nullptr));
    // Cycle and game number are zero-based in the record and one-based in the tag: cycle 0, game 2
    // gives "1.3".
    const std::string round = std::to_string(g.cycle + 1) + "." + std::to_string(g.gameInCycle + 1);
    // Without a set-up position the standard start FEN is given to the writer.
    const std::string fen = g.startFen.empty()
                                ? "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"
                                : g.startFen;
    pgn::PgnTags tags;
    tags.event = g.event;
    tags.site = g.site;
    tags.date = date;
    tags.round = round;
    tags.white = g.white;
    tags.black = g.black;
    tags.opening = g.opening;
    tags.result = static_cast<int>(g.result);
    tags.startFen = fen;
    const pgn::TagList variant{{"Variant", "Chess960"}};
    // The extra tag list is a local, so it is only used within this call.
    if (g.chess960) tags.extra = &variant;
    std::string out;
    pgn::writeTagSection(out, tags);
    // The writer spells the set-up tag "Setup"; PGN readers that match tag
    // names exactly want "SetUp".
    if (const auto at = out.find("[Setup \"1\"]"); at != std::string::npos)
        out.replace(at, 6, "[SetUp");
    out.pop_back();  // the blank line closing the tags: ours follow
    if (!g.timeControl.empty()) appendTag(out, "TimeControl", g.timeControl);
    if (!g.termination.empty()) appendTag(out, "Termination", g.termination);
    // Puts back the blank line between the tags and the movetext.
    out += '\n';

    std::vector<pgn::PgnElement> elements;
    elements.reserve(g.moves.size());
    int ply = 0;
    if (!g.startFen.empty()) {
        // The ply numbers of the writer count from the start position's move number.
        const auto fields = g.startFen;
        int moveNo = 1;
        char side = 'w';
        // Skips the placement, reads the side, skips castling, en passant and the halfmove clock,
        // then reads the move number; fields that are missing keep their defaults 'w' and 1.
        std::sscanf(fields.c_str(), "%*s %c %*s %*s %*d %d", &side, &moveNo);
        // For example "... b ... 0 12" gives moveNo 12 and Black to move, so ply = 11 * 2 + 1 =
        // 23; White at move 1 gives 0.
        ply = (moveNo > 0 ? moveNo - 1 : 0) * 2 + (side == 'b' ? 1 : 0);
    }
    std::vector<std::string> comments;
    comments.reserve(g.moves.size());
    for (const auto& m : g.moves) comments.push_back(m.comment);
    // With no moves the reason goes before the movetext as a lone comment; otherwise it is joined
    // to the last move's comment with "; ".
    if (!g.reason.empty()) {
        if (comments.empty()) {
            out += "{" + g.reason + "} ";
        } else {
            auto& last = comments.back();
            last += last.empty() ? g.reason : "; " + g.reason;
        }
    }
    for (std::size_t i = 0; i < g.moves.size(); ++i) {
        pgn::PgnElement e;
        e.move = g.moves[i].move;
        e.ply = static_cast<std::int16_t>(ply++);
        e.comment = comments[i];
        elements.push_back(e);
    }
    std::string moves;
    pgn::writeMoveText(moves, elements, true, static_cast<int>(g.result));
    // With no moves the writer's output begins with a space, which is removed so the result
    // follows the tags directly.
    if (elements.empty() && !moves.empty() && moves[0] == ' ') moves.erase(0, 1);
    out += moves;
    return out;
}

}  // namespace zw::tnx
