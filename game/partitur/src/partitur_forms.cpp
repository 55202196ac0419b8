// The game's external forms: PGN and movetext, the raw move and start-position
// strings, and the binary game record of stream persistence.
#include <algorithm>
#include <iostream>
#include <utility>

#include "zw/chess/castling.h"
#include "zw/partitur/partitur.h"
#include "zw/partitur/tag_forms.h"
#include "zw/pgn/game_record.h"
#include "zw/pgn/pgn_reader.h"
#include "zw/pgn/pgn_writer.h"

namespace zw {

namespace {
// Turns an int index into a size_t; callers pass indexes already bounded by inRange or by count(),
// since a negative int would wrap.
std::size_t at(int i) {
    return static_cast<std::size_t>(i);
}
}  // namespace

// The bodies that need the record's inside; every one runs under the lock.
struct PartiturForms {
    // The movetext reader's view of the game.
    class Sink final : public pgn::MoveTextSink {
      public:
        explicit Sink(CPartitur& g) : g_(g) {}
        // insertLocked runs with false as its second argument; a non-negative status is handed
        // back as the element index, any failure as -1.
        int insertMove(std::string_view text) override {
            Status st = g_.insertLocked(text, false);
            return st >= 0 ? static_cast<int>(st) : -1;
        }
        void moveBackward() override {
            // At cursor -1 there is nothing to undo; otherwise board, path_ and cursor_ step back
            // together, the cursor landing on the new last path entry or -1.
            if (g_.cursor_ < 0) return;
            g_.board_->undo();
            g_.path_.pop_back();
            g_.cursor_ = g_.path_.empty() ? -1 : g_.path_.back();
        }
        int cursor() override { return g_.cursor_; }
        // Goes through the public put_CurrentMoveIndex rather than writing cursor_ directly,
        // unlike moveBackward.
        void setCursor(int index) override { g_.put_CurrentMoveIndex(index); }
        void setGameComment(std::string_view text) override { g_.comment_.assign(text); }
        void setComment(int index, std::string_view text) override {
            // Indexes the reader gives outside the elements are ignored, for comments and NAGs
            // alike.
            if (g_.inRange(index)) g_.el_[at(index)].comment.assign(text);
        }
        void setNags(int index, std::uint32_t nags) override {
            if (g_.inRange(index)) g_.el_[at(index)].nags = nags;
        }

      private:
        CPartitur& g_;
    };

    static void readMoveText(CPartitur& g, std::string_view text) {
        // The pending record and scores are dropped first so a later decodePending cannot replace
        // the moves read here.
        g.pendingRecord_.clear();
        g.pendingScores_.clear();
        // gotoElement(-1) runs while el_ and path_ still hold the old game, before both are
        // emptied and the cursor set to -1.
        g.gotoElement(-1);
        g.el_.clear();
        g.path_.clear();
        g.cursor_ = -1;
        Sink sink(g);
        // The reader's outcome is kept in lastRead_ for lastRead(); tags are left as they were.
        g.lastRead_.outcome = pgn::readMoveText(text, sink);
    }

    static void applyTag(CPartitur& g, std::string_view name, std::string_view value) {
        // fits keeps a value within its field's range and turns a larger one into 0, e.g. a month
        // of 300 is stored as 0 while 12 stays 12.
        auto fits = [](unsigned v, unsigned max) { return v <= max ? v : 0u; };
        if (name == "Event") {
            g.event_.assign(value);
        } else if (name == "Site") {
            g.site_.assign(value);
        } else if (name == "Round") {
            g.round_.assign(value);
        } else if (name == "White") {
            g.white_.assign(value);
        } else if (name == "Black") {
            g.black_.assign(value);
        } else if (name == "Date") {
            pgn::TagDate d = pgn::parseTagDate(value);
            g.year_ = static_cast<std::uint16_t>(fits(d.year, 0xFFFF));
            g.month_ = static_cast<std::uint8_t>(fits(d.month, 0xFF));
            g.day_ = static_cast<std::uint8_t>(fits(d.day, 0xFF));
        } else if ((name == "WhiteElo" || name == "BlackElo") && eloFits(value)) {
            (name == "WhiteElo" ? g.whiteElo_ : g.blackElo_) =
                static_cast<std::uint16_t>(pgn::parseTagNumber(value));
        } else if (name == "Result") {
            g.result_ = static_cast<std::int16_t>(pgn::parseResultText(value));
        } else if (name == "FEN") {
            const bool was960 = g.board_->chess960();
            // A refused FEN is only noted in lastRead_.fenRefused; the remaining tags are still
            // applied.
            if (g.put_Position(value) != S_OK) g.lastRead_.fenRefused = true;
            // Shredder-FEN castling letters without a Variant tag: the game is
            // Chess960 all the same, and says so when written.
            if (!was960 && g.board_->chess960()) keepTag(g.tags_, "Variant", "Chess960");
        } else if (name == "Opening") {
            g.opening_.assign(value);
        } else if (name == "Time" && timeFits(value)) {
            g.time_ = *parseTime(value);
        } else if (name == "Variant") {
            // Chess960 is switched on before any tag is applied (put_PGN).
            keepTag(g.tags_, name, value);
        } else if (name != "Setup") {
            // Written from the start position.
            keepTag(g.tags_, name, value);
        }
    }

    // A time the packed form holds exactly (it keeps seconds in steps of two);
    // another stays a tag of its own so that it is written back as read.
    static bool timeFits(std::string_view value) {
        // The text must survive parse and format unchanged; one that parses but formats
        // differently is refused.
        const auto t = parseTime(value);
        return t && formatTime(*t) == value;
    }

    // A rating the member holds as written; "0", "-" or "2700?" stay tags.
    static bool eloFits(std::string_view value) {
        // n must be 1..0xFFFF and print back identically, so "02700" is refused whatever it parses
        // to, since to_string writes no leading zero.
        const unsigned n = pgn::parseTagNumber(value);
        return n > 0 && n <= 0xFFFF && std::to_string(n) == value;
    }

    // A repeated tag keeps its first place and its last value.
    static void keepTag(pgn::TagList& tags, std::string_view name, std::string_view value) {
        // An empty name is ignored; the scan is linear, and a match takes the new value in place.
        if (name.empty()) return;
        for (auto& [n, v] : tags) {
            if (n == name) {
                v.assign(value);
                return;
            }
        }
        tags.emplace_back(std::string(name), std::string(value));
    }

    // The movetext with its result; flags as for GetPGNSpecial.
    static void moveText(CPartitur& g, std::string& out, std::int32_t flags) {
        // Flag 0x02 drops comments, 0x04 follows the line through the cursor ply by ply, and 0x08
        // stops at the cursor.
        const bool comments = !(flags & 0x02);
        std::vector<pgn::PgnElement> list;
        auto add = [&](int ix) {
            const SLST_4X& e = g.el_[at(ix)];
            list.push_back({e.move, e.ply, e.nags, e.comment});
        };
        if (flags & 0x04) {
            // The line through the cursor, ply by ply from the start.
            const bool toCursor = flags & 0x08;
            // With both 0x04 and 0x08 and the cursor at -1 no element is written, only the result.
            if (!(toCursor && g.cursor_ < 0)) {
                for (std::int32_t ply = g.startPly();; ++ply) {
                    std::int32_t ix = -1;
                    // The walk ends at the first ply IndexFromPly cannot map to an element, or
                    // after the cursor's element under 0x08.
                    if (g.IndexFromPly(ply, -1, &ix) != S_OK || !g.inRange(ix)) break;
                    add(ix);
                    if (toCursor && ix == g.cursor_) break;
                }
            }
        } else {
            // Without 0x04 elements go in list order: under 0x08 the first cursor_+1 of them
            // (cursor 4 gives elements 0 to 4, cursor -1 none), otherwise all.
            int n = flags & 0x08 ? g.cursor_ + 1 : g.count();
            for (int i = 0; i < n; ++i) add(i);
        }
        const CHSBRD start = g.board_->start();
        // The first move number is the start ply plus one, halved, and at least 1: ply_no 0 or 1
        // gives 1, 20 gives 10, 21 gives 11.
        pgn::writeMoveText(out, list, comments, g.result_, std::max(1, (start.ply_no + 1) >> 1));
    }

    static std::string pgnText(CPartitur& g, std::int32_t flags) {
        // Pending moves are decoded first so the text includes a loaded record's moves.
        g.decodePending();
        std::string out;
        const bool comments = !(flags & 0x02);
        // Flag 0x01 leaves out the tag section and flag 0x10 the movetext; the game comment
        // depends only on 0x02.
        if (!(flags & 0x01)) {
            std::string date = formatDate(GameDate{g.day_, g.month_, g.year_});
            std::string fen = g.board_->fen(g.board_->start());
            pgn::PgnTags t;
            t.event = g.event_, t.site = g.site_, t.date = date, t.round = g.round_;
            t.white = g.white_, t.black = g.black_, t.opening = g.opening_;
            // A zero time_ writes no Time tag.
            if (g.time_) t.time = formatTime(g.time_);
            t.result = g.result_;
            t.whiteElo = g.whiteElo_, t.blackElo = g.blackElo_;
            t.startFen = fen;
            // A position set up with rook files is Chess960 with no tag read; X-FEN
            // castling would read back as normal chess without one.
            pgn::TagList tags = g.tags_;
            if (g.board_->chess960()) {
                bool named = false;
                // An existing Variant tag counts only when isChess960Name accepts its value;
                // otherwise keepTag overwrites that tag's value with "Chess960" in place.
                for (const auto& [n, v] : tags) named |= n == "Variant" && chess::isChess960Name(v);
                if (!named) keepTag(tags, "Variant", "Chess960");
            }
            t.extra = &tags;
            pgn::writeTagSection(out, t);
        }
        // A non-empty game comment goes in braces on its own line before the movetext.
        if (comments && !g.comment_.empty()) {
            out += '{';
            out += g.comment_;
            out += "}\n";
        }
        if (!(flags & 0x10)) moveText(g, out, flags);
        return out;
    }

    static std::string save(CPartitur& g) {
        g.decodePending();
        std::string out;
        auto player = [&](int side, const std::string& name) {
            // The player payload is a side byte (0 for White, 1 for Black), the name cut to
            // kMaxTextPayload - 2 bytes, and a NUL, so it never exceeds kMaxTextPayload.
            std::string p(1, static_cast<char>(side));
            p += name.substr(0, pgn::kMaxTextPayload - 2);
            p += '\0';
            pgn::appendChunk(out, pgn::kChunkPlayer, p);
        };
        player(0, g.white_);
        player(1, g.black_);
        pgn::appendTextChunk(out, pgn::kChunkComment, g.comment_);
        pgn::appendTextChunk(out, pgn::kChunkOpening, g.opening_, pgn::kMaxTextPayload);
        pgn::appendTextChunk(out, pgn::kChunkEvent, g.event_, pgn::kMaxTextPayload);
        pgn::appendTextChunk(out, pgn::kChunkSite, g.site_, pgn::kMaxTextPayload);
        pgn::appendTextChunk(out, pgn::kChunkRound, g.round_, pgn::kMaxTextPayload);
        // The date chunk is six bytes: day, month, then year and time_ as little-endian 16-bit
        // values.
        std::string date;
        date += static_cast<char>(g.day_);
        date += static_cast<char>(g.month_);
        put16(date, g.year_);
        put16(date, g.time_);
        pgn::appendChunk(out, pgn::kChunkDate, date);

        std::vector<pgn::RecordMove> moves;
        moves.reserve(g.el_.size());
        // fillCodes runs before e.code is read below.
        g.fillCodes();
        for (const SLST_4X& e : g.el_) moves.push_back({e.move, e.clock, e.code});
        CHSBRD start = g.board_->start();
        // Any gameFormat_ other than 1 is saved as format 2.
        const int format = g.gameFormat_ == 1 ? 1 : 2;
        pgn::appendChunk(
            out, format == 1 ? pgn::kChunkMoves1 : pgn::kChunkMoves2,
            pgn::encodeMoveRecord(g.result_, format, moves, g.startSet_ ? &start : nullptr));
        // The start counters chunk is written only for format 2 with a set start.
        if (g.startSet_ && format == 2) pgn::appendStartCounters(out, start);
        for (int i = 0; i < g.count(); ++i) {
            const SLST_4X& e = g.el_[at(i)];
            // Elements with neither NAGs nor comment get no chunk.
            if (!e.nags && e.comment.empty()) continue;
            std::string p;
            // Payload: the element index as little-endian 16 bits, the NAG text, the comment and a
            // NUL.
            put16(p, static_cast<std::uint16_t>(i));
            pgn::appendNagText(p, e.nags);
            p += e.comment;
            // An over-long payload is cut to kMaxChunkPayload - 1 bytes so the NUL still fits; the
            // cut is logged to stderr.
            if (p.size() + 1 > pgn::kMaxChunkPayload) {
                std::cerr << "partitur: comment of element " << i << " cut to fit its chunk\n";
                p.resize(pgn::kMaxChunkPayload - 1);
            }
            p += '\0';
            pgn::appendChunk(out, pgn::kChunkAnnotation, p);
        }
        std::string elo;
        put16(elo, g.whiteElo_);
        put16(elo, g.blackElo_);
        pgn::appendChunk(out, pgn::kChunkElo, elo);
        // A game without elements writes no scores chunk; otherwise each score goes in as 16 bits,
        // in element order.
        if (!g.el_.empty()) {
            std::string scores;
            for (const SLST_4X& e : g.el_) put16(scores, static_cast<std::uint16_t>(e.score));
            pgn::appendChunk(out, pgn::kChunkScores, scores);
        }
        // Extra tags keep their order; the Chess960 chunk carries the board's castling files.
        for (const auto& [name, value] : g.tags_) pgn::appendTagChunk(out, name, value);
        if (g.board_->chess960()) pgn::appendChess960Chunk(out, g.board_->castlingFiles());
        // Game clocks are saved only in format 1.
        if (format == 1) {
            std::string clocks;
            put32(clocks, static_cast<std::uint32_t>(g.gameClocks_[0]));
            put32(clocks, static_cast<std::uint32_t>(g.gameClocks_[1]));
            pgn::appendChunk(out, pgn::kChunkClocks, clocks);
        }
        pgn::appendEndChunk(out);
        return out;
    }

    static void load(CPartitur& g, pgn::ByteInput& in) {
        // clearLocked runs first, so anything the record lacks keeps its cleared value;
        // gameFormat_ is not cleared and keeps its previous value unless the header gives 1 or 2.
        g.clearLocked();
        pgn::RecordChunks r = pgn::readRecordChunks(in);
        g.white_ = std::move(r.white), g.black_ = std::move(r.black);
        g.comment_ = std::move(r.comment), g.opening_ = std::move(r.opening);
        g.event_ = std::move(r.event), g.site_ = std::move(r.site), g.round_ = std::move(r.round);
        if (r.hasDate) g.day_ = r.day, g.month_ = r.month, g.year_ = r.year, g.time_ = r.time;
        g.whiteElo_ = r.whiteElo, g.blackElo_ = r.blackElo;
        if (r.hasClocks) g.gameClocks_ = {r.clocks[0], r.clocks[1]};
        for (const auto& [name, value] : r.tags) keepTag(g.tags_, name, value);
        // Chess960 and its files are set before the moves are decoded, and decode reads them back
        // from the board.
        if (r.chess960) setChess960(g, r.files);
        // Without a moves chunk loading ends here with no moves, and the annotations are not read.
        if (!r.hasMoves) return;
        pgn::MoveRecordHeader h;
        pgn::readMoveRecordHeader(r.moveRecord, h);
        if (h.result <= 3) g.result_ = static_cast<std::int16_t>(h.result);
        if (h.format == 1 || h.format == 2) g.gameFormat_ = static_cast<std::int16_t>(h.format);
        // The move record is parked in pendingRecord_, not decoded; decodePending decodes it on
        // the first member that needs the moves.
        g.pendingRecord_ = std::move(r.moveRecord);
        if (r.hasStartCounters) g.pendingCounters_ = {r.startPly, r.startFifty};
        g.pendingScores_ = std::move(r.scores);
        // Annotations wait in the list, at their element, for the moves to arrive.
        for (pgn::RecordAnnotation& a : r.annotations) {
            // Annotations at kMaxElements or beyond are dropped; el_ grows with default elements
            // up to the highest kept index.
            if (a.index >= kMaxElements) continue;
            if (a.index >= g.el_.size()) g.el_.resize(a.index + 1u);
            g.el_[a.index].nags = a.nags;
            g.el_[a.index].comment = std::move(a.comment);
        }
    }

    static void decode(CPartitur& g) {
        // The pending members are moved out and cleared first, so decodePending then sees an empty
        // record and does not run decode again.
        std::string record = std::move(g.pendingRecord_);
        g.pendingRecord_.clear();
        std::vector<std::int16_t> scores = std::move(g.pendingScores_);
        g.pendingScores_.clear();
        const auto counters = std::exchange(g.pendingCounters_, std::nullopt);
        // el_ holds only the annotations load parked; they are kept as notes and merged by index
        // below.
        MoveElements notes = std::move(g.el_);
        g.el_.clear();
        const bool is960 = g.board_->chess960();
        const chess::CastlingFiles files = g.board_->castlingFiles();
        // The board is reset and Chess960 set again with the same files, so the record decodes
        // against the matching start.
        g.board_->reset();
        if (is960) setChess960(g, files);
        g.path_.clear();
        g.cursor_ = -1;
        pgn::DecodedGame d;
        // A record failing its checks leaves the game with no moves, and the parked annotations
        // and scores are discarded with it.
        if (!pgn::decodeMoveRecord(record, d, kMaxElements, is960 ? &files : nullptr)) {
            std::cerr
                << "partitur: the stored move record fails its checks; the game has no moves\n";
            return;
        }
        if (d.startSet) {
            pgn::MoveRecordHeader h;
            pgn::readMoveRecordHeader(record, h);
            // Only the side to move says whether a counted ply number fits.
            if (counters && h.startKind == pgn::kStartCompact &&
                counters->first % 2 == (d.start.color ? 0 : 1) && counters->first > 0) {
                d.start.ply_no = counters->first;
                d.start.fifty_moves = counters->second;
            }
            // A refused start position returns with el_ empty and startSet_ false.
            if (!(is960 ? g.board_->setPosition960(d.start, files)
                        : g.board_->setPosition(d.start))) {
                std::cerr << "partitur: the stored start position is refused\n";
                return;
            }
            g.startSet_ = true;
        }
        // An incomplete record still keeps the elements decoded before the failing one.
        if (!d.complete) {
            std::cerr << "partitur: the stored moves end after " << d.elements.size()
                      << " elements where one cannot be decoded\n";
        }
        g.el_.reserve(d.elements.size());
        for (std::size_t k = 0; k < d.elements.size(); ++k) {
            const pgn::DecodedElement& x = d.elements[k];
            SLST_4X e;
            e.move = x.move, e.clock = x.clock, e.ply = x.ply, e.code = x.code;
            e.key32 = x.key32, e.key16 = x.key16;
            // Notes and scores join the elements by index; any past the last decoded element are
            // dropped.
            if (k < notes.size()) e.nags = notes[k].nags, e.comment = std::move(notes[k].comment);
            if (k < scores.size()) e.score = scores[k];
            g.el_.push_back(std::move(e));
        }
    }

    // A Chess960 game from the standard start, until a FEN says otherwise.
    static void setChess960(CPartitur& g, const chess::CastlingFiles& files) {
        // The reset board's start is the position setPosition960 is given.
        g.board_->reset();
        g.board_->setPosition960(g.board_->start(), files);
    }

    static void put16(std::string& out, std::uint16_t v) {
        // Little-endian: 0x1234 is written as 0x34 then 0x12.
        out += static_cast<char>(v & 0xFF);
        out += static_cast<char>(v >> 8);
    }
    static void put32(std::string& out, std::uint32_t v) {
        // The low 16 bits go first, so 0x12345678 becomes the bytes 78 56 34 12.
        put16(out, static_cast<std::uint16_t>(v & 0xFFFF));
        put16(out, static_cast<std::uint16_t>(v >> 16));
    }
};

void CPartitur::decodePending() {
    // Decoding happens only while a record waits; with an empty record el_ is left as it is.
    if (!pendingRecord_.empty()) PartiturForms::decode(*this);
}

pgn::TagList CPartitur::extraTags() const {
    Lock lock(mutex_);
    return tags_;
}

PgnReadInfo CPartitur::lastRead() const {
    Lock lock(mutex_);
    return lastRead_;
}

Status CPartitur::get_MoveText(std::string* out) {
    if (!out) return E_POINTER;
    return guarded("get_MoveText", [&] {
        decodePending();
        out->clear();
        // Flags 0 here: comments included, all elements, and no tag section.
        PartiturForms::moveText(*this, *out, 0);
        return S_OK;
    });
}

Status CPartitur::put_MoveText(std::string_view v) {
    return guarded("put_MoveText", [&] {
        // Only the moves are replaced; tags and the other members stay, while lastRead_ starts
        // afresh.
        lastRead_ = {};
        PartiturForms::readMoveText(*this, v);
        return S_OK;
    });
}

Status CPartitur::get_PGN(std::string* out) {
    return GetPGNSpecial(0, out);
}

Status CPartitur::put_PGN(std::string_view v) {
    return guarded("put_PGN", [&] {
        // The whole game is cleared first, so members without a tag in the text end up empty.
        clearLocked();
        lastRead_ = {};
        std::string scratch;
        pgn::TagList tags;
        // The tag section is read fully into a list before any tag is applied; start is where the
        // movetext begins.
        std::size_t start =
            pgn::readTagSection(v, scratch, [&](std::string_view name, std::string_view value) {
                tags.emplace_back(std::string(name), std::string(value));
            });
        // The variant decides how the FEN tag reads, wherever it stands.
        for (const auto& [name, value] : tags)
            if (name == "Variant" && chess::isChess960Name(value))
                PartiturForms::setChess960(*this, chess::kStandardFiles);
        // Tags are applied in text order, so a repeated tag ends with its last value, through
        // keepTag or a plain assign.
        for (const auto& [name, value] : tags) PartiturForms::applyTag(*this, name, value);
        lastRead_.movetextStart = start;
        PartiturForms::readMoveText(*this, v.substr(start));
        return S_OK;
    });
}

Status CPartitur::GetPGNSpecial(std::int32_t flags, std::string* out) {
    if (!out) return E_POINTER;
    return guarded("GetPGNSpecial", [&] {
        *out = PartiturForms::pgnText(*this, flags);
        return S_OK;
    });
}

Status CPartitur::get_RawGameData(std::string* out) {
    if (!out) return E_POINTER;
    return guarded("get_RawGameData", [&] {
        decodePending();
        out->clear();
        // Six bytes per element is only a reserve; each element is appended after fillCodes has
        // set its code.
        out->reserve(el_.size() * 6);
        fillCodes();
        for (const SLST_4X& e : el_) pgn::appendFormat1Element(*out, {e.move, e.clock, e.code});
        return S_OK;
    });
}

Status CPartitur::put_RawGameData(std::string_view) {
    // Always E_NOTIMPL, without going through guarded.
    return E_NOTIMPL;
}

Status CPartitur::get_RawStartPosition(std::string* out) {
    if (!out) return E_POINTER;
    return guarded("get_RawStartPosition", [&] {
        CHSBRD start = board_->start();
        // The result is the start position's object bytes, sizeof(CHSBRD) long.
        out->assign(reinterpret_cast<const char*>(&start), sizeof start);
        return S_OK;
    });
}

Status CPartitur::put_RawStartPosition(std::string_view) {
    // The text is ignored and the status is always S_OK.
    return S_OK;
}

namespace {

// Chunks are read straight from the stream, so whatever follows the record stays.
class StreamInput final : public pgn::ByteInput {
  public:
    explicit StreamInput(IStream* s) : s_(s) {}
    std::size_t read(void* buffer, std::size_t size) override {
        std::size_t got = 0;
        // A failing read is logged and reported as 0 bytes read.
        if (failed(s_->read(buffer, size, &got))) {
            std::cerr << "partitur: reading the stream failed\n";
            return 0;
        }
        return got;
    }

  private:
    IStream* s_;
};

}  // namespace

Status CPartitur::Save(IStream* stream, bool clearDirty) {
    if (!stream) return E_POINTER;
    std::string bytes;
    Status st = guarded("Save", [&] {
        // The record is built inside guarded and written after guarded returns, so the stream
        // write happens outside it.
        bytes = PartiturForms::save(*this);
        // modified_ is cleared when the record is built, before the write.
        if (clearDirty) modified_ = false;
        return S_OK;
    });
    if (st != S_OK) return st;
    std::size_t written = 0;
    st = stream->write(bytes.data(), bytes.size(), &written);
    if (failed(st)) return st;
    // A write that reports success but takes fewer bytes than the record gives E_FAIL.
    return written == bytes.size() ? S_OK : E_FAIL;
}

Status CPartitur::Load(IStream* stream) {
    if (!stream) return E_POINTER;
    return guarded("Load", [&] {
        // StreamInput reads only what the chunk reader asks for, so bytes after the record stay in
        // the stream.
        StreamInput in(stream);
        PartiturForms::load(*this, in);
        return S_OK;
    });
}

Status CPartitur::saveRecord(std::string* bytes) {
    if (!bytes) return E_POINTER;
    // The same record Save writes, returned as bytes, with modified_ left alone.
    return guarded("saveRecord", [&] {
        *bytes = PartiturForms::save(*this);
        return S_OK;
    });
}

Status CPartitur::loadRecord(std::string_view bytes) {
    return guarded("loadRecord", [&] {
        // The same load as Load, reading from the given bytes instead of a stream.
        pgn::SpanInput in(bytes);
        PartiturForms::load(*this, in);
        return S_OK;
    });
}

}  // namespace zw
