/*
 * Writes and reads game records made of chunks. Each chunk is a 16-bit little-endian id and a
 * 16-bit length that counts the header as well as the payload. The append functions build the
 * chunk stream, which appendEndChunk closes, and encodeMoveRecord builds the payload of a moves
 * chunk: a header, one element per move or variation marker, then the start position.
 * readRecordChunks turns a stream back into a RecordChunks and keeps the moves payload raw.
 * decodeMoveRecord then replays that payload on a ChessPosition to rebuild each move with its ply,
 * check marks and position keys.
 */
#include "zw/pgn/game_record.h"

#include <algorithm>
#include <cstring>
#include <iostream>
#include <memory>
#include <utility>

#include "zw/chess/notation.h"
#include "zw/chess/position.h"
#include "zw/pgn/pgn_reader.h"

namespace zw::pgn {

namespace {

// Little-endian, low byte first; get16 and get32 read the same order.
void put16(std::string& out, std::uint16_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}
std::uint16_t get16(const char* p) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(p[0]) |
                                      static_cast<std::uint8_t>(p[1]) << 8);
}
std::uint32_t get32(const char* p) {
    return std::uint32_t{get16(p)} | std::uint32_t{get16(p + 2)} << 16;
}

bool isMarker(const EVAR& m) {
    return m.from == 0xFF && m.to == 0xFF;
}

// find returns npos when there is no NUL, and min turns that into the payload size, so the whole
// payload is taken.
std::string_view untilNul(std::string_view payload) {
    return payload.substr(0, std::min(payload.find('\0'), payload.size()));
}

// Takes the NAG text at the front of an annotation as the writer makes it: up to
// four "$n " with n from 1 to 255. Anything else stays comment, so a record
// saves again to the same bytes.
std::uint32_t takeNagText(std::string_view& t) {
    std::uint32_t nags = 0;
    for (int k = 0; k < 4; ++k) {
        std::size_t i = 1;
        unsigned v = 0;
        // The first digit must be 1 to 9, so "$0 " or "$05 " ends the run and stays in the text.
        if (t.size() < 3 || t[0] != '$' || t[1] < '1' || t[1] > '9') break;
        // At most four digits are read (indices 1 to 4); a longer number leaves no blank at i,
        // which ends the run.
        while (i < t.size() && i < 5 && t[i] >= '0' && t[i] <= '9')
            v = v * 10 + unsigned(t[i++] - '0');
        if (v > 255 || i >= t.size() || t[i] != ' ') break;
        // NAG k goes to byte k: "$1 $14 good" gives 1 | 14 << 8 and leaves "good".
        nags |= v << (8 * k);
        t.remove_prefix(i + 1);
    }
    return nags;
}

}  // namespace

// ---- writing ----

void appendChunk(std::string& out, std::uint16_t id, std::string_view payload) {
    // Oversized payloads are cut to kMaxChunkPayload and logged. The length written counts the
    // header as well, which is how readRecordChunks finds the payload size.
    if (payload.size() > kMaxChunkPayload) {
        std::cerr << "game record: chunk " << id << " of " << payload.size() << " bytes cut to "
                  << kMaxChunkPayload << '\n';
        payload = payload.substr(0, kMaxChunkPayload);
    }
    put16(out, id);
    put16(out, static_cast<std::uint16_t>(payload.size() + kChunkHeader));
    out.append(payload);
}

void appendTextChunk(std::string& out, std::uint16_t id, std::string_view text, std::size_t limit) {
    // The payload is the text plus a NUL, so the text may hold limit - 1 bytes; limit is taken to
    // be at least 1.
    if (text.size() + 1 > limit) {
        std::size_t keep = limit - 1;
        // Cut at a character boundary so UTF-8 text stays whole.
        while (keep > 0 && (static_cast<std::uint8_t>(text[keep]) & 0xC0) == 0x80) --keep;
        std::cerr << "game record: text of chunk " << id << " cut from " << text.size() << " to "
                  << keep << " bytes\n";
        // Example: limit 6 and "abcdé" (six bytes, é at 4 and 5). keep starts at 5, which is a
        // continuation byte, backs off to 4, and "abcd" is kept.
        text = text.substr(0, keep);
    }
    std::string payload;
    payload.reserve(text.size() + 1);
    payload.append(text);
    payload += '\0';
    appendChunk(out, id, payload);
}

// An end chunk has no payload, so its length is just the header size.
void appendEndChunk(std::string& out) {
    put16(out, kChunkEnd);
    put16(out, kChunkHeader);
}

void appendStartCounters(std::string& out, const CHSBRD& start) {
    std::string p;
    // Three bytes: the 16-bit ply number, then the fifty-move counter. This is the size
    // readRecordChunks demands.
    put16(p, start.ply_no);
    p += static_cast<char>(start.fifty_moves);
    appendChunk(out, kChunkStartCounters, p);
}

void appendTagChunk(std::string& out, std::string_view name, std::string_view value) {
    std::string p;
    p.reserve(name.size() + value.size() + 2);
    p.append(name);
    p += '\0';
    // The value is cut so that the name, both NULs and the value fit in kMaxChunkPayload; the name
    // itself is not cut.
    p.append(value.substr(0, kMaxChunkPayload - p.size() - 1));
    p += '\0';
    appendChunk(out, kChunkTag, p);
}

void appendChess960Chunk(std::string& out, const chess::CastlingFiles& files) {
    // Byte 1 marks Chess960. Then come the king files for side 0 and side 1, and the rook files in
    // the order side 0 wing 0, side 0 wing 1, side 1 wing 0, side 1 wing 1. That makes the seven
    // bytes the reader checks for; a file of -1 is stored as 0xFF and read back as signed.
    std::string p(1, '\1');
    p += static_cast<char>(files.king[0]);
    p += static_cast<char>(files.king[1]);
    for (int side = 0; side < 2; ++side)
        for (int wing = 0; wing < 2; ++wing) p += static_cast<char>(files.rook[side][wing]);
    appendChunk(out, kChunkVariant, p);
}

void appendFormat1Element(std::string& out, const RecordMove& m) {
    out += static_cast<char>(m.move.from);
    out += static_cast<char>(m.move.to);
    out += static_cast<char>(m.move.flags);
    out += static_cast<char>(m.move.capture);
    // Six bytes: from, to, flags, capture, then the clock in whole seconds as a signed 16-bit
    // value. 90500 ms becomes 90 and reads back as 90000. INT32_MIN means no clock and is written
    // as kRecordClockUnknown; any other value is clamped to ±32767 seconds.
    std::int16_t secs = kRecordClockUnknown;
    if (m.clock != INT32_MIN) {
        secs = static_cast<std::int16_t>(std::clamp(m.clock / 1000, -32767, 32767));
    }
    put16(out, static_cast<std::uint16_t>(secs));
}

std::string encodeMoveRecord(int result, int format, std::span<const RecordMove> moves,
                             const CHSBRD* start) {
    std::string out;
    // Header: the result byte, two zero bytes, the element count, the start kind and the format.
    // These are the seven bytes readMoveRecordHeader reads.
    out += static_cast<char>(result);
    put16(out, 0);
    put16(out, static_cast<std::uint16_t>(moves.size()));
    // No start means the standard position. Otherwise format 1 stores the raw CHSBRD and any other
    // format stores the compact encoding.
    std::uint8_t kind = !start ? kStartStandard : format == 1 ? kStartSnapshot : kStartCompact;
    out += static_cast<char>(kind);
    out += static_cast<char>(format);
    for (const RecordMove& m : moves) {
        if (format == 1) {
            appendFormat1Element(out, m);
        } else {
            // Any format other than 1 keeps one code byte per element.
            out += static_cast<char>(m.code);
        }
    }
    if (kind == kStartSnapshot) {
        // The start follows the elements; the raw snapshot is followed by four zero bytes.
        out.append(reinterpret_cast<const char*>(start), sizeof(CHSBRD));
        out.append(4, '\0');
    } else if (kind == kStartCompact) {
        out += encodeCompactPosition(*start);
    }
    return out;
}

// ---- reading ----

std::size_t SpanInput::read(void* buffer, std::size_t size) {
    // Copies up to size of what remains and returns the count. At the end it returns 0, which
    // readRecordChunks treats as a short header.
    std::size_t n = std::min(size, bytes_.size() - pos_);
    if (n) std::memcpy(buffer, bytes_.data() + pos_, n);
    pos_ += n;
    return n;
}

RecordChunks readRecordChunks(ByteInput& in) {
    RecordChunks r;
    // One buffer is reused for every chunk and p views it only for the current iteration, so each
    // field copies what it keeps.
    std::string payload;
    for (;;) {
        char head[kChunkHeader];
        // Reading ends quietly at an end chunk or when fewer than a header's bytes remain. A
        // length smaller than the header or a short payload also ends it, with a message.
        if (in.read(head, kChunkHeader) != kChunkHeader) break;
        std::uint16_t id = get16(head);
        std::uint16_t len = get16(head + 2);
        if (id == kChunkEnd) break;
        if (len < kChunkHeader) {
            std::cerr << "game record: chunk " << id << " claims " << len
                      << " bytes; reading stops\n";
            break;
        }
        payload.resize(len - kChunkHeader);
        if (in.read(payload.data(), payload.size()) != payload.size()) {
            std::cerr << "game record: chunk " << id << " is cut short; reading stops\n";
            break;
        }
        std::string_view p = payload;
        // Text longer than kMaxTextPayload is ignored and the field keeps its earlier value.
        auto text = [&](std::string& field) {
            if (p.size() <= kMaxTextPayload) field.assign(untilNul(p));
        };
        switch (id) {
            case kChunkPlayer:
                // The first byte is 0 for white or 1 for black, then the name follows. A later
                // chunk for the same side replaces an earlier one.
                if (!p.empty() && p.size() <= kMaxTextPayload && std::uint8_t(p[0]) <= 1) {
                    int side = p[0];
                    (side ? r.black : r.white).assign(untilNul(p.substr(1)));
                }
                break;
            case kChunkComment:
                r.comment.assign(untilNul(p));
                break;
            case kChunkDate:
                // Only the first six-byte date chunk counts: day, month, 16-bit year, then a
                // 16-bit time.
                if (p.size() == 6 && !r.hasDate) {
                    r.hasDate = true;
                    r.day = static_cast<std::uint8_t>(p[0]);
                    r.month = static_cast<std::uint8_t>(p[1]);
                    r.year = get16(p.data() + 2);
                    r.time = get16(p.data() + 4);
                }
                break;
            case kChunkOpening:
                text(r.opening);
                break;
            case kChunkEvent:
                text(r.event);
                break;
            case kChunkSite:
                text(r.site);
                break;
            case kChunkRound:
                text(r.round);
                break;
            case kChunkMoves1:
            case kChunkMoves2Old:
            case kChunkMoves2:
                // All three move ids are kept raw for decodeMoveRecord; a later one replaces an
                // earlier one.
                if (p.size() >= kMoveRecordHeader) {
                    r.hasMoves = true;
                    r.moveRecord.assign(p);
                }
                break;
            case kChunkAnnotation:
                if (p.size() >= 2) {
                    RecordAnnotation a;
                    // A two-byte element index comes first, then the text, whose leading "$n " run
                    // becomes the NAG bytes.
                    a.index = get16(p.data());
                    std::string_view t = untilNul(p.substr(2));
                    a.nags = takeNagText(t);
                    a.comment.assign(t);
                    r.annotations.push_back(std::move(a));
                }
                break;
            case kChunkElo:
                if (p.size() == 4) {
                    r.whiteElo = get16(p.data());
                    r.blackElo = get16(p.data() + 2);
                }
                break;
            case kChunkScores:
                // len counts the header too, so the payload holds len - kChunkHeader bytes, and
                // each two of them make one signed score; an odd last byte is dropped.
                if (len >= 6 && len <= 8195) {
                    r.scores.resize(p.size() / 2);
                    for (std::size_t i = 0; i < r.scores.size(); ++i)
                        r.scores[i] = static_cast<std::int16_t>(get16(p.data() + 2 * i));
                }
                break;
            case kChunkClocks:
                if (p.size() == 8) {
                    r.hasClocks = true;
                    // Eight bytes: two signed 32-bit little-endian values.
                    r.clocks[0] = static_cast<std::int32_t>(get32(p.data()));
                    r.clocks[1] = static_cast<std::int32_t>(get32(p.data() + 4));
                }
                break;
            case kChunkStartCounters:
                if (p.size() == 3) {
                    r.hasStartCounters = true;
                    r.startPly = get16(p.data());
                    r.startFifty = static_cast<std::uint8_t>(p[2]);
                }
                break;
            case kChunkTag: {
                const std::size_t nul = p.find('\0');
                // A tag needs a non-empty name ended by a NUL, and its value runs to the next NUL.
                // Tags are appended, so repeated names are all kept.
                if (nul == 0 || nul == std::string_view::npos) break;
                r.tags.emplace_back(p.substr(0, nul), untilNul(p.substr(nul + 1)));
                break;
            }
            case kChunkVariant:
                // Other variants (none yet) leave the game standard.
                if (p.size() >= 7 && p[0] == 1) {
                    chess::CastlingFiles f;
                    bool ok = true;
                    auto file = [&](char c) {
                        const auto f = static_cast<std::int8_t>(static_cast<std::uint8_t>(c));
                        // Each byte is read as signed and must lie in -1 to 7. One bad file drops
                        // the whole chunk, and chess960 stays unset.
                        ok &= f >= -1 && f <= 7;
                        return f;
                    };
                    f.king[0] = file(p[1]);
                    f.king[1] = file(p[2]);
                    for (int side = 0; side < 2; ++side)
                        for (int wing = 0; wing < 2; ++wing)
                            f.rook[side][wing] = file(p[3 + 2 * side + wing]);
                    if (ok) {
                        r.chess960 = true;
                        r.files = f;
                    }
                }
                break;
            default:
                break;  // unknown chunks are skipped by their length
        }
    }
    return r;
}

bool readMoveRecordHeader(std::string_view record, MoveRecordHeader& out) {
    if (record.size() < kMoveRecordHeader) return false;
    out.result = static_cast<std::uint8_t>(record[0]);
    // Bytes 1 and 2 are skipped; encodeMoveRecord writes zeros there.
    out.elements = get16(record.data() + 3);
    out.startKind = static_cast<std::uint8_t>(record[5]);
    out.format = static_cast<std::uint8_t>(record[6]);
    return true;
}

namespace {

// Markers have from = to = 0xFF, with flags 0 for "(" and 1 for ")", which is the form isMarker
// tests. Their code is kRecordOpen or kRecordClose.
DecodedElement markerElement(bool open, std::int16_t ply, std::int32_t clock) {
    DecodedElement e;
    e.move = EVAR{0xFF, 0xFF, static_cast<std::uint8_t>(open ? 0 : 1), 0};
    e.ply = ply;
    e.clock = clock;
    e.code = open ? kRecordOpen : kRecordClose;
    return e;
}

}  // namespace

// Returns false and leaves out untouched when the header, the start position or its setup is
// invalid. A record that stops partway still returns true, with complete set false, the elements
// decoded so far and balanced markers.
bool decodeMoveRecord(std::string_view rec, DecodedGame& out, int maxElements,
                      const chess::CastlingFiles* chess960) {
    MoveRecordHeader h;
    if (!readMoveRecordHeader(rec, h)) return false;
    if (h.startKind > kStartCompact || (h.format != 1 && h.format != 2) ||
        h.elements > kMaxRecordElements)
        return false;
    const std::size_t n = static_cast<std::size_t>(h.elements);
    // Format 1 spends six bytes per element and format 2 one; the start position lies after them.
    const std::size_t elementBytes = h.format == 1 ? 6 * n : n;
    if (rec.size() < kMoveRecordHeader + elementBytes) return false;
    const char* elems = rec.data() + kMoveRecordHeader;
    std::string_view tail = rec.substr(kMoveRecordHeader + elementBytes);

    auto pos = std::make_unique<chess::ChessPosition>();
    DecodedGame game;
    if (h.startKind == kStartSnapshot) {
        if (tail.size() < kSnapshotBytes) return false;
        std::memcpy(&game.start, tail.data(), sizeof(CHSBRD));
        game.startSet = true;
    } else if (h.startKind == kStartCompact) {
        // A compact start must fill the whole tail, because decodeCompactPosition rejects trailing
        // bytes.
        if (!decodeCompactPosition(tail, game.start)) return false;
        game.startSet = true;
    }
    if (chess960) {
        // With no stored start, the standard start is checked against the given Chess960 files.
        if (!game.startSet) {
            pos->reset();
            game.start = pos->startSnapshot();
        }
        if (!plausibleSnapshot(game.start, *chess960) ||
            pos->setPosition(game.start, *chess960) != 0)
            return false;
    } else if (game.startSet) {
        if (!plausibleSnapshot(game.start) || pos->setPosition(game.start) != 0) return false;
    } else {
        pos->reset();
    }
    // Plies count from the start plus its side to move. The first element's ply is the start's
    // sideToMove(), and later ones are movesMade() + parity.
    const int parity = pos->sideToMove();

    // One entry per open variation: the move it replaces, the move count to return to, and the ply
    // used for its markers.
    struct Open {
        EVAR replaced;
        int made;  // moves made before the replaced move
        std::int16_t ply;
    };
    std::vector<Open> open;
    std::vector<std::pair<std::uint32_t, const chess::MoveNode*>> sorted;
    auto& el = game.elements;
    el.reserve(n);
    // True when the variation just opened has no move yet; a "(" or ")" in that state stops
    // decoding.
    auto prevIsOpen = [&] {
        return !el.empty() && el.back().code == kRecordOpen && isMarker(el.back().move);
    };

    for (std::size_t k = 0; k < n; ++k) {
        // Room for this element and the closing markers of the open variations.
        if (static_cast<int>(el.size() + open.size()) + 1 > maxElements) {
            // Example: with maxElements 10, 8 elements and one open variation, 8 + 1 + 1 = 10
            // passes. This element makes nine, and the ")" added at the end makes ten.
            game.complete = false;
            break;
        }
        EVAR stored{};
        std::uint8_t code = 0;
        std::int32_t clock = INT32_MIN;
        bool isOpen, isClose;
        if (h.format == 1) {
            const char* p = elems + 6 * k;
            stored = EVAR{static_cast<std::uint8_t>(p[0]), static_cast<std::uint8_t>(p[1]),
                          static_cast<std::uint8_t>(p[2]), static_cast<std::uint8_t>(p[3])};
            auto secs = static_cast<std::int16_t>(get16(p + 4));
            // Stored seconds come back as milliseconds; kRecordClockUnknown leaves INT32_MIN.
            if (secs != kRecordClockUnknown) clock = secs * 1000;
            isOpen = isMarker(stored) && stored.flags == 0;
            isClose = isMarker(stored) && stored.flags == 1;
            // A marker with any other flags is neither "(" nor ")", and decoding ends.
            if (isMarker(stored) && !isOpen && !isClose) {
                game.complete = false;
                break;
            }
        } else {
            code = static_cast<std::uint8_t>(elems[k]);
            isOpen = code == kRecordOpen;
            isClose = code == kRecordClose;
        }

        if (isOpen) {
            // A variation follows a move (or another variation of that move).
            if (el.empty() || prevIsOpen() || pos->movesMade() == 0) {
                game.complete = false;
                break;
            }
            // The variation replaces the last move. That move is taken back and kept so it can be
            // replayed at the matching ")".
            EVAR replaced = pos->lastUndo().move;
            pos->undoMove();
            auto ply = static_cast<std::int16_t>(pos->movesMade() + parity);
            open.push_back({replaced, pos->movesMade(), ply});
            el.push_back(markerElement(true, ply, clock));
            continue;
        }
        if (isClose) {
            if (open.empty() || prevIsOpen()) {
                game.complete = false;
                break;
            }
            Open o = open.back();
            open.pop_back();
            while (pos->movesMade() > o.made) pos->undoMove();
            el.push_back(markerElement(false, o.ply, clock));
            if (pos->makeMatchingMove(o.replaced) != 0) {
                game.complete = false;
                break;
            }
            continue;
        }

        chess::MoveList& list = pos->legalMoves();
        const chess::MoveNode* found = nullptr;
        std::uint8_t below = 0;
        if (h.format == 2) {
            // A code at or above the legal move count names no move, and found stays null.
            if (code < list.count) {
                // compareMoves' order as one number per move, compared inline: this
                // selection runs once a ply for every game read from a record.
                sorted.clear();
                for (const chess::MoveNode* m = list.first; m; m = m->next)
                    sorted.push_back({static_cast<std::uint32_t>(
                                          (m->move.from & 0x77) << 16 | (m->move.to & 0x77) << 8 |
                                          (m->move.flags & chess::kPromoMask)),
                                      m});
                // nth_element puts the code-th smallest key at index code without sorting the
                // whole list; code 0 names the smallest key.
                std::nth_element(sorted.begin(), sorted.begin() + code, sorted.end(),
                                 [](const auto& a, const auto& b) { return a.first < b.first; });
                found = sorted[code].second;
                below = code;
            }
        } else {
            // Matches from and to masked with 0x77, and the flags exactly. It then counts the
            // legal moves that compareMoves puts before the match, so e.code holds the move's rank
            // in either format.
            for (const chess::MoveNode* m = list.first; m; m = m->next) {
                if ((m->move.from & 0x77) == (stored.from & 0x77) &&
                    (m->move.to & 0x77) == (stored.to & 0x77) && m->move.flags == stored.flags) {
                    found = m;
                    break;
                }
            }
            if (found) {
                for (const chess::MoveNode* m = list.first; m; m = m->next)
                    if (chess::compareMoves(m->move, found->move) < 0) ++below;
            }
        }
        if (!found) {
            game.complete = false;
            break;
        }
        DecodedElement e;
        e.move = found->move;
        // Done before makeMove, while list still holds the moves of the position the move is
        // played from.
        chess::markDisambiguation(list, e.move);
        e.code = below;
        e.clock = clock;
        e.ply = static_cast<std::int16_t>(pos->movesMade() + parity);
        if (!pos->makeMove(found)) {
            game.complete = false;
            break;
        }
        // Clears the bits outside 0x77 in to. Then it sets the check bit, or the mate bits when
        // the side now to move has no legal move.
        e.move.to = static_cast<std::uint8_t>(e.move.to & 0x77);
        if (pos->inCheck(pos->sideToMove())) {
            e.move.to |= pos->legalMoves().count == 0 ? chess::kMateBits : chess::kCheckBit;
        }
        // These keys describe the position after the move.
        e.key32 = pos->key32();
        e.key16 = pos->key16();
        el.push_back(e);
    }
    // Whatever stopped the decoding, the list keeps balanced markers.
    while (!open.empty()) {
        // An open variation with no move is dropped together with its "(" rather than closed
        // empty. Otherwise a ")" without a clock is added.
        if (prevIsOpen()) {
            el.pop_back();
        } else {
            el.push_back(markerElement(false, open.back().ply, INT32_MIN));
        }
        open.pop_back();
    }
    // startSnapshot() supplies the start when the record stored none.
    if (!game.startSet) game.start = pos->startSnapshot();
    out = std::move(game);
    return true;
}

}  // namespace zw::pgn
