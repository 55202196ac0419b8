// Finding, adding, updating and deleting moves and position blocks.
#include <algorithm>
#include <cstring>

#include "zw/book/book.h"

namespace zw::book {

namespace {

int widenedScore(const BookEntry& e) {
    return e.score;
}

void addCounters(BookEntry& e, int result) {
    if (result < 0 || result > 3) return;
    // Any result outside 0..3 (deleteLine passes -1) leaves all counters alone; each counter stops
    // at kCounterMax.
    e.played = std::min(e.played + 1, kCounterMax);
    // Result 1 counts a White win and 2 a Black win; 0 and 3 only raise played.
    if (result == 1) e.whiteWins = std::min(e.whiteWins + 1, kCounterMax);
    if (result == 2) e.blackWins = std::min(e.blackWins + 1, kCounterMax);
}

// Best score for deletion: low entries count 1000 less; -20000 when there is none.
int deletionBest(const std::vector<BookEntry>& entries) {
    int best = -20000;
    for (const auto& e : entries)
        best = std::max(best, widenedScore(e) - ((e.flags & kFlagLow) ? 1000 : 0));
    return best;
}

}  // namespace

namespace {
std::uint64_t positionId(std::uint32_t key32, std::uint16_t key16) {
    // key16 sits above key32, so both keys zero give id 0, which PositionSet cannot hold.
    return static_cast<std::uint64_t>(key16) << 32 | key32;
}
}  // namespace

void CBook::forgetPositions() {
    // The set is rebuilt by the next memory-mode findPosition, since positionsGathered_ is false.
    positions_.clear();
    positionsGathered_ = false;
}

void CBook::gatherPositions() {
    // What findPosition would find: the blocks of each slot's own chain.
    positions_.clear();
    for (std::size_t slot = 0; slot < index_.size(); ++slot) {
        int r = index_[slot];
        // Steps are capped at recordCount so a chain that loops back on itself still ends.
        for (int steps = 0; validLink(r) && steps < header_.recordCount; ++steps) {
            const std::uint8_t* rec = recordPtr(r);
            forEachBlock(rec, recordSize_, variant_, [&](const BlockInfo& b) {
                const std::uint32_t k32 = getU32(rec + b.offset + 2);
                const std::uint64_t id = positionId(k32, getU16(rec + b.offset));
                // Only blocks whose key32 maps to this slot are listed, id 0 is skipped, and for a
                // repeated id the first record met is kept.
                if ((k32 & header_.indexMask) == slot && id && positions_.recordOf(id) < 0)
                    positions_.put(id, static_cast<std::uint16_t>(r));
            });
            // The first two bytes of a record link to the next record of its chain.
            r = getU16(rec);
        }
    }
    positionsGathered_ = true;
}

void CBook::notePosition(const std::vector<std::uint8_t>& block, int record) {
    const std::uint64_t id = positionId(getU32(block.data() + 2), getU16(block.data()));
    // Before gathering nothing is noted; gatherPositions will pick the block up from the chains
    // later.
    if (positionsGathered_ && id) positions_.put(id, static_cast<std::uint16_t>(record));
}

std::optional<BlockRef> CBook::blockIn(int r, std::uint32_t key32, std::uint16_t key16) {
    std::uint8_t* rec = nullptr;
    // A record that fails to load is reported like a record without the block.
    if (failed(loadRecord(r, &rec))) return std::nullopt;
    std::optional<BlockRef> found;
    forEachBlock(rec, recordSize_, variant_, [&](const BlockInfo& b) {
        // The first matching block in the record wins.
        if (found) return;
        if (getU16(rec + b.offset) == key16 && getU32(rec + b.offset + 2) == key32)
            found = BlockRef{r, b.offset, b.moves, b.size};
    });
    return found;
}

std::optional<BlockRef> CBook::findPosition(std::uint32_t key32, std::uint16_t key16) {
    if (!isOpen()) return std::nullopt;
    const std::uint64_t id = positionId(key32, key16);
    // Only memory mode uses the set, and an id of 0 always takes the full chain walk.
    const bool listed = memoryMode_ && id != 0;
    if (listed) {
        // A position the chains do not hold needs no walk; one they hold is
        // looked for first where it was last seen (blocks only move within
        // their chain, and a chain holds each position once).
        if (!positionsGathered_) gatherPositions();
        const int hint = positions_.recordOf(id);
        // Not listed means the chains lack the position, so no walk is made.
        if (hint == PositionSet::kNoRecord) return std::nullopt;
        // A hint whose record no longer holds the block falls through to the full walk below.
        if (validLink(hint))
            if (auto found = blockIn(hint, key32, key16)) return found;
    }
    int r = index_[key32 & header_.indexMask];
    for (int steps = 0; validLink(r) && steps < header_.recordCount; ++steps) {
        if (auto found = blockIn(r, key32, key16)) {
            // Remembers where the block was found so the next lookup can try that record first.
            if (listed) positions_.put(id, static_cast<std::uint16_t>(r));
            return found;
        }
        std::uint8_t* rec = nullptr;
        // The record is loaded again just to read its next link; a load failure ends the search as
        // not found.
        if (failed(loadRecord(r, &rec))) return std::nullopt;
        r = getU16(rec);
    }
    return std::nullopt;
}

std::vector<BookEntry> CBook::entriesAt(const BlockRef& b) {
    std::vector<BookEntry> out;
    const std::uint8_t* rec = recordPtr(b.record);
    const int es = entrySize(variant_);
    for (int i = 0; i < b.moves; ++i)
        out.push_back(readEntry(rec + b.offset + kBlockHeadSize + i * es, variant_));
    return out;
}

std::vector<BookEntry> CBook::readMoves(std::uint32_t key32, std::uint16_t key16) {
    const auto b = findPosition(key32, key16);
    if (!b) return {};
    return entriesAt(*b);
}

std::vector<std::uint8_t> CBook::readRawEntries(std::uint32_t key32, std::uint16_t key16) {
    const auto b = findPosition(key32, key16);
    if (!b) return {};
    const std::uint8_t* p = recordPtr(b->record) + b->offset + kBlockHeadSize;
    // Everything after the block head, i.e. b.size minus kBlockHeadSize bytes.
    return {p, p + (b->size - kBlockHeadSize)};
}

int CBook::freeSpace() const {
    // Without a current record there is no free space to report.
    if (current_ < 0) return 0;
    const std::uint8_t* rec =
        memoryMode_ ? const_cast<CBook*>(this)->recordPtr(current_) : buffer_.data();
    return recordSize_ - blocksEnd(rec, recordSize_, variant_);
}

Status CBook::insertBlock(std::uint32_t slot, const std::vector<std::uint8_t>& block) {
    const int z = static_cast<int>(block.size());
    std::uint8_t* rec = nullptr;
    int r = index_[slot];
    // Empty slot: a new record becomes the chain head, and the index is written before the record
    // so the slot points at it.
    if (!validLink(r)) {
        int n = 0;
        Status s = allocRecord(&n);
        if (failed(s)) return s;
        index_[slot] = static_cast<std::uint16_t>(n);
        if (failed(s = writeIndex())) return s;
        if (failed(s = loadRecord(n, &rec))) return s;
        std::memcpy(rec + kRecordHeadSize, block.data(), block.size());
        notePosition(block, n);
        return writeRecord(n);
    }
    int last = r;
    // Puts the block in the first record of the chain with enough room after its last block.
    for (int steps = 0; validLink(r) && steps < header_.recordCount; ++steps) {
        Status s = loadRecord(r, &rec);
        if (failed(s)) return s;
        const int end = blocksEnd(rec, recordSize_, variant_);
        if (recordSize_ - end >= z) {
            std::memcpy(rec + end, block.data(), block.size());
            notePosition(block, r);
            return writeRecord(r);
        }
        // last ends up as the chain's tail, which the new record is linked after.
        last = r;
        r = getU16(rec);
    }
    int n = 0;
    Status s = allocRecord(&n);
    if (failed(s)) return s;
    if (failed(s = loadRecord(last, &rec))) return s;
    // The old tail's next link points at the new record.
    putU16(rec, static_cast<std::uint16_t>(n));
    if (failed(s = writeRecord(last))) return s;
    if (failed(s = loadRecord(n, &rec))) return s;
    // The new record's bytes 2-3 get the old tail's number.
    putU16(rec + 2, static_cast<std::uint16_t>(last));
    std::memcpy(rec + kRecordHeadSize, block.data(), block.size());
    notePosition(block, n);
    return writeRecord(n);
}

// Finds the position and updates the move when present; otherwise appends `fresh`
// (a position gains its block, a full record gives its block up to another record of
// the chain). S_FALSE when the position already holds 20 other moves.
Status CBook::upsertEntry(PositionKey key, std::uint16_t move, const BookEntry& fresh,
                          const std::function<void(BookEntry&)>& update) {
    const int es = entrySize(variant_);
    const auto found = findPosition(key.key32, key.key16);
    if (found) {
        const BlockRef b = *found;
        std::uint8_t* rec = recordPtr(b.record);
        std::uint8_t* entries = rec + b.offset + kBlockHeadSize;
        for (int i = 0; i < b.moves; ++i) {
            std::uint8_t* p = entries + i * es;
            // An entry is matched by the 16-bit move at its start.
            if (getU16(p) != move) continue;
            BookEntry e = readEntry(p, variant_);
            const std::uint8_t last = e.flags & kFlagLast;
            update(e);
            // The last-entry flag is restored whatever update does, because it marks the block's
            // final entry.
            e.flags = static_cast<std::uint8_t>((e.flags & ~kFlagLast) | last);
            writeEntry(p, e, variant_);
            return writeRecord(b.record);
        }
        // No room for another move: S_FALSE and nothing is written.
        if (b.moves >= kMaxMovesPerPosition) return S_FALSE;
        BookEntry e = fresh;
        e.flags |= kFlagLast;
        const int end = blocksEnd(rec, recordSize_, variant_);
        const int blockEnd = b.offset + b.size;
        if (recordSize_ - end >= es) {
            // Byte 3 of an entry holds its flags; the current final entry loses kFlagLast, the
            // blocks after this one shift up by es, and the new entry fills the gap.
            rec[blockEnd - es + 3] &= static_cast<std::uint8_t>(~kFlagLast);
            std::memmove(rec + blockEnd + es, rec + blockEnd,
                         static_cast<std::size_t>(end - blockEnd));
            writeEntry(rec + blockEnd, e, variant_);
            const Status s = writeRecord(b.record);
            if (failed(s)) return s;
            // Header counts change in memory only; withHeader or addLine writes them.
            ++header_.moveCount;
            return S_OK;
        }
        // The record is full: the block moves as a whole, its new move last.
        std::vector<std::uint8_t> block(rec + b.offset, rec + blockEnd);
        // The copied block gets its old final entry unmarked and the new entry appended, making it
        // b.size + es bytes.
        block[block.size() - es + 3] &= static_cast<std::uint8_t>(~kFlagLast);
        block.resize(block.size() + static_cast<std::size_t>(es));
        writeEntry(block.data() + block.size() - es, e, variant_);
        std::memmove(rec + b.offset, rec + blockEnd, static_cast<std::size_t>(end - blockEnd));
        // The blocks after it close the gap and the freed b.size tail bytes are zeroed.
        std::memset(rec + end - b.size, 0, static_cast<std::size_t>(b.size));
        Status s = writeRecord(b.record);
        if (failed(s)) return s;
        // The grown block cannot fit back here: free space was under es and only b.size is freed,
        // so insertBlock puts it in another record of the chain or a new one.
        if (failed(s = insertBlock(key.key32 & header_.indexMask, block))) return s;
        ++header_.moveCount;
        return S_OK;
    }
    // A new block is the head (key16 at 0, key32 at 2) followed by one entry marked last.
    std::vector<std::uint8_t> block(static_cast<std::size_t>(kBlockHeadSize + es), 0);
    putU16(block.data(), key.key16);
    putU32(block.data() + 2, key.key32);
    BookEntry e = fresh;
    e.flags |= kFlagLast;
    writeEntry(block.data() + kBlockHeadSize, e, variant_);
    const Status s = insertBlock(key.key32 & header_.indexMask, block);
    if (failed(s)) return s;
    // Counts rise only after the insert succeeded.
    ++header_.positionCount;
    ++header_.moveCount;
    return S_OK;
}

int CBook::bestScore(PositionKey key, int score) {
    int best = score;
    for (const auto& e : readMoves(key.key32, key.key16))
        if (e.flags & kFlagScore) best = std::max(best, widenedScore(e));
    return best;
}

// Single edits write the header at once; lines write it once at their end.
Status CBook::withHeader(Status s) {
    const Status h = writeHeader();
    // The header is written even after a failed edit; the edit's failure is reported before the
    // header's.
    return failed(s) ? s : (failed(h) ? h : s);
}

Status CBook::addMove(PositionKey key, std::uint16_t move, int score, std::uint32_t lineFlags,
                      int result, std::uint8_t newFlags, bool grayByPlay, int* best) {
    const Status s = checkWritable();
    if (failed(s)) return s;
    return withHeader(
        addMoveNoHeader(key, move, score, lineFlags, result, newFlags, grayByPlay, best));
}

Status CBook::putMove(PositionKey key, std::uint16_t move, int score, std::uint8_t entryFlags) {
    const Status s = checkWritable();
    if (failed(s)) return s;
    // Extended books get result -1, leaving counters alone, and flagValue 0.
    return withHeader(isExtended() ? putExtendedNoHeader(key, move, score, entryFlags, -1, 0)
                                   : putStandardNoHeader(key, move, score, entryFlags));
}

Status CBook::putMove(PositionKey key, std::uint16_t move, int score, std::uint8_t entryFlags,
                      int result, int flagValue) {
    const Status s = checkWritable();
    if (failed(s)) return s;
    return withHeader(isExtended()
                          ? putExtendedNoHeader(key, move, score, entryFlags, result, flagValue)
                          : putStandardNoHeader(key, move, score, entryFlags));
}

Status CBook::deleteMove(PositionKey key, std::uint16_t move, DeleteResult* result, int* newBest) {
    const Status s = checkWritable();
    if (failed(s)) return s;
    return withHeader(deleteMoveNoHeader(key, move, result, newBest));
}

Status CBook::addMoveNoHeader(PositionKey key, std::uint16_t move, int score,
                              std::uint32_t lineFlags, int result, std::uint8_t newFlags,
                              bool grayByPlay, int* best) {
    Status s = S_OK;
    const bool minimax = !(lineFlags & kLineMinimaxOff);
    // Disabling minimax also stops scores from being written into existing entries.
    const bool writeScore = (lineFlags & kLineScore) && minimax;
    const bool extended = variant_ == Variant::Extended;

    BookEntry fresh;
    fresh.move = move;
    fresh.flags = newFlags;
    // A fresh entry carries the score only when newFlags asks for it.
    fresh.score = (newFlags & kFlagScore) ? score : 0;
    if (extended) {
        fresh.flags |= kFlagLast | kFlagWide;
        fresh.whiteWins = result == 1;
        fresh.blackWins = result == 2;
        // A fresh extended entry starts with one play and a win counted from result.
        fresh.played = 1;
    }
    auto update = [&](BookEntry& e) {
        if (writeScore) {
            e.flags |= kFlagScore;
            if (extended && !(e.flags & kFlagWide)) {
                e.flags |= kFlagWide;
                // An entry gaining a score is switched to the wide form, with flagValue cleared.
                e.flagValue = 0;
            }
            e.score = score;
        }
        // Priority flags are rewritten only outside gray plays, and only for entries not yet
        // explicit unless the line overwrites.
        if (!grayByPlay && (!(e.flags & kFlagExplicit) || (lineFlags & kLineOverwrite))) {
            e.flags &= static_cast<std::uint8_t>(~(kFlagPriority | kFlagExplicit | kFlagLow));
            if (lineFlags & kLineExplicit)
                e.flags |= static_cast<std::uint8_t>(lineFlags & kLinePriorityMask);
        }
        if (extended) addCounters(e, result);
    };
    s = upsertEntry(key, move, fresh, update);
    if (failed(s)) return s;
    // After the update, best is the highest scored move at the position or score; with minimax off
    // it is score unchanged.
    if (best) *best = minimax ? bestScore(key, score) : score;
    return S_OK;
}

Status CBook::putStandardNoHeader(PositionKey key, std::uint16_t move, int score,
                                  std::uint8_t entryFlags) {
    Status s = S_OK;
    BookEntry fresh;
    fresh.move = move;
    fresh.flags = entryFlags;
    // Only the low 8 bits are kept, read as signed: 200 becomes -56.
    fresh.score = static_cast<std::int8_t>(score & 0xFF);
    s = upsertEntry(key, move, fresh, [&](BookEntry& e) {
        e.score = static_cast<std::int8_t>(score & 0xFF);
        // Keeps the entry's last-entry flag and takes every other flag from entryFlags except the
        // top bit.
        e.flags = static_cast<std::uint8_t>((e.flags & kFlagLast) | (entryFlags & 0x7F));
    });
    return failed(s) ? s : S_OK;
}

Status CBook::putExtendedNoHeader(PositionKey key, std::uint16_t move, int score,
                                  std::uint8_t entryFlags, int result, int flagValue) {
    Status s = S_OK;
    // Only the low 16 bits are kept, read as signed: 40000 becomes -25536.
    const int wide = static_cast<std::int16_t>(score & 0xFFFF);
    BookEntry fresh;
    fresh.move = move;
    fresh.flags = static_cast<std::uint8_t>(entryFlags | kFlagLast | kFlagWide);
    fresh.score = wide;
    fresh.whiteWins = result == 1;
    fresh.blackWins = result == 2;
    fresh.played = 1;
    s = upsertEntry(key, move, fresh, [&](BookEntry& e) {
        const bool wasWide = (e.flags & kFlagWide) != 0;
        if (!wasWide) e.flagValue = 0;  // the i8 score is already sign-extended
        e.score = wide;
        e.flags =
            static_cast<std::uint8_t>((e.flags & kFlagLast) | (entryFlags & 0x77) | kFlagWide);
        addCounters(e, result);
        // flagValue is replaced only when entryFlags itself carries kFlagWide.
        if (entryFlags & kFlagWide) e.flagValue = static_cast<std::uint8_t>(flagValue & 0xFF);
    });
    return failed(s) ? s : S_OK;
}

Status CBook::deleteMoveNoHeader(PositionKey key, std::uint16_t move, DeleteResult* result,
                                 int* newBest) {
    DeleteResult dummyResult;
    int dummyBest;
    if (!result) result = &dummyResult;
    if (!newBest) newBest = &dummyBest;
    *result = DeleteResult::NotFound;
    Status s = S_OK;
    const auto found = findPosition(key.key32, key.key16);
    // A missing position or move is NotFound with S_OK.
    if (!found) return S_OK;
    const BlockRef b = *found;
    std::vector<BookEntry> entries = entriesAt(b);
    const auto it = std::find_if(entries.begin(), entries.end(),
                                 [&](const BookEntry& e) { return e.move == move; });
    if (it == entries.end()) return S_OK;
    // The deletion best before removal, compared afterwards to detect a changed best.
    const int before = deletionBest(entries);
    const int index = static_cast<int>(it - entries.begin());
    entries.erase(it);

    std::uint8_t* rec = recordPtr(b.record);
    const int es = entrySize(variant_);
    const int end = blocksEnd(rec, recordSize_, variant_);
    const int blockEnd = b.offset + b.size;
    // The only move: the whole block goes, later blocks shift down and the freed tail is zeroed.
    if (entries.empty()) {
        std::memmove(rec + b.offset, rec + blockEnd, static_cast<std::size_t>(end - blockEnd));
        std::memset(rec + end - b.size, 0, static_cast<std::size_t>(b.size));
        if (failed(s = writeRecord(b.record))) return s;
        --header_.positionCount;
        --header_.moveCount;
        *result = DeleteResult::PositionRemoved;
        *newBest = -20000;
        return S_OK;
    }
    const int at = b.offset + kBlockHeadSize + index * es;
    // Removes one entry by shifting the rest of the record down by es and zeroing the freed tail.
    std::memmove(rec + at, rec + at + es, static_cast<std::size_t>(end - at - es));
    std::memset(rec + end - es, 0, static_cast<std::size_t>(es));
    // The block is now es shorter, so its final entry starts at blockEnd - 2 * es; it is marked
    // last in case the removed entry carried the mark.
    rec[blockEnd - 2 * es + 3] |= kFlagLast;
    if (failed(s = writeRecord(b.record))) return s;
    --header_.moveCount;
    *newBest = deletionBest(entries);
    *result = *newBest == before ? DeleteResult::MoveRemoved : DeleteResult::BestChanged;
    return S_OK;
}

Status CBook::addLine(std::span<const LinePly> plies, int score, std::uint32_t lineFlags) {
    if (!isOpen()) return BOOK_E_NOTOPEN;
    // Standard entries hold scores in signed 8 bits.
    if (variant_ == Variant::Standard && (score < -127 || score > 127)) return BOOK_E_SCORERANGE;
    Status s = checkWritable();
    if (failed(s)) return s;
    if (plies.empty()) return S_OK;
    // When Black made the last move, the score is negated.
    if (!plies.back().whiteMoves) score = -score;
    // The result is two bits of lineFlags starting at kLineResultShift.
    const int result = static_cast<int>((lineFlags >> kLineResultShift) & 3);
    const bool minimax = !(lineFlags & kLineMinimaxOff);
    const std::uint32_t play = lineFlags & kLinePlayMask;
    // Walks back to front: each position's best, negated, becomes the score for the ply before it,
    // e.g. best 50 after the last ply gives -50 to the previous one.
    for (std::size_t i = plies.size(); i-- > 0;) {
        const LinePly& ply = plies[i];
        std::uint8_t flags = (lineFlags & kLineExplicit)
                                 ? static_cast<std::uint8_t>(lineFlags & kLinePriorityMask)
                                 : 0;
        flags |= kFlagLast;
        if ((lineFlags & kLineScore) && minimax) flags |= kFlagScore;
        // Plays of the side picked for gray are marked low and lose priority and explicit marks.
        const bool gray = (play == kLinePlayWhiteGray && ply.whiteMoves) ||
                          (play == kLinePlayBlackGray && !ply.whiteMoves);
        if (gray) {
            flags &= static_cast<std::uint8_t>(~(kFlagPriority | kFlagExplicit));
            flags |= kFlagLow;
        }
        if (ply.badMove) flags |= kFlagLow;
        int best = score;
        s = addMoveNoHeader(ply.key, ply.move, score, lineFlags, result, flags, gray, &best);
        // Stops at the first failure; the header is still written once below.
        if (failed(s)) break;
        score = -best;
    }
    const Status h = writeHeader();
    return failed(s) ? s : h;
}

Status CBook::deleteLine(std::span<const LinePly> plies) {
    if (!isOpen()) return BOOK_E_NOTOPEN;
    Status s = checkWritable();
    if (failed(s)) return s;
    if (plies.empty()) return S_OK;
    for (std::size_t i = plies.size(); i-- > 0;) {
        DeleteResult r;
        int best = 0;
        s = deleteMoveNoHeader(plies[i].key, plies[i].move, &r, &best);
        // Stops when the move is absent or its removal left the best unchanged; after
        // PositionRemoved it goes on to the previous ply.
        if (failed(s) || r == DeleteResult::NotFound || r == DeleteResult::MoveRemoved) break;
        if (r == DeleteResult::BestChanged) {
            if (i > 0) {
                const LinePly& prev = plies[i - 1];
                // When the best changed, the previous ply's move is passed the negated new best
                // through addMoveNoHeader with minimax off and result -1, then the walk ends.
                s = addMoveNoHeader(prev.key, prev.move, -best, kLineMinimaxOff, -1, kFlagLast,
                                    false, nullptr);
            }
            break;
        }
    }
    const Status h = writeHeader();
    return failed(s) ? s : h;
}

}  // namespace zw::book
