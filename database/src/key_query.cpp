/*
 * Turns a caller's key list, a buffer of chunks ended by an id-0 chunk, into a KeyQuery, and turns
 * a KeyQuery into one parameterised SELECT over the games table's key columns. parseKeyList first
 * bounds the list by walking chunk headers in the raw buffer. It then copies exactly that many
 * bytes into `bytes` and reads the copy with ChunkReader. buildSearchSql appends each bound value
 * to binds in the same order as its ? in the text, so conditions and binds must always grow
 * together.
 */
#include "key_query.h"

#include <algorithm>
#include <span>

#include "chunks.h"
#include "fold_case.h"
#include "zw/tavxbase/record_fields.h"

namespace zw::tavx {
namespace {

// Payload text up to its NUL (or the end of the payload).
std::string payloadText(std::span<const std::uint8_t> p) {
    return std::string(p.begin(), std::find(p.begin(), p.end(), std::uint8_t{0}));
}

// Adds a range on column: column >= prefix, and column < the bound prefixSuccessor gives, when it
// gives one; without one only the lower bound is used. The prefix is bound before the upper bound,
// matching the order of the two ? in c.
void addPrefixCondition(SqlQuery& q, std::vector<std::string>& conds, const char* column,
                        const std::string& prefix) {
    const auto upper = prefixSuccessor(prefix);
    std::string c = "(";
    c += column;
    c += " >= ?";
    q.binds.emplace_back(prefix);
    if (upper) {
        c += " AND ";
        c += column;
        c += " < ?";
        q.binds.emplace_back(*upper);
    }
    c += ")";
    conds.push_back(std::move(c));
}

}  // namespace

// query and bytes are cleared first; on an error they keep whatever was read before it.
int parseKeyList(const void* keyList, KeyQuery& query, std::vector<std::uint8_t>& bytes) {
    query = KeyQuery{};
    bytes.clear();
    const auto* p = static_cast<const std::uint8_t*>(keyList);
    // Find the end chunk first so that nothing behind the buffer is ever read.
    std::size_t pos = 0;
    // Each chunk header is a 16-bit id, then a 16-bit length that counts the header itself, so a
    // length under 4 could never advance pos and is refused. Example: a chunk of length 10 at 0
    // and the end chunk at 10 give pos 14, and bytes then holds those 14 bytes.
    for (;;) {
        if (pos + 4 > TAVX_KEYLIST_SIZE) return TAVX_E_KEY_LIST;
        const std::uint16_t id = readU16(p + pos);
        const std::uint16_t length = readU16(p + pos + 2);
        if (id == 0) {
            pos += 4;
            break;
        }
        if (length < 4 || pos + length > TAVX_KEYLIST_SIZE) return TAVX_E_KEY_LIST;
        pos += length;
    }
    bytes.assign(p, p + pos);
    ChunkReader reader(bytes);
    Chunk chunk;
    while (reader.next(chunk)) {
        const auto& pl = chunk.payload;
        switch (chunk.id) {
            case kChunkPlayer:
                // A player payload is one colour byte, at most kEitherColour, then its text; a
                // third player chunk makes the list invalid.
                if (pl.empty() || pl[0] > kEitherColour || query.players.size() == 2)
                    return TAVX_E_KEY_LIST;
                query.players.push_back({pl[0], foldCase(payloadText(pl.subspan(1)))});
                break;
            case kChunkOpening:
                query.opening = foldCase(payloadText(pl));
                break;
            case kChunkEvent:
                query.event = foldCase(payloadText(pl));
                break;
            case kChunkDate:
                // A date is exactly 6 bytes, and there are at most two: a single date or the two
                // ends of a range.
                if (pl.size() != 6 || query.dates.size() == 2) return TAVX_E_KEY_LIST;
                query.dates.push_back(
                    {pl[0], pl[1], readU16(pl.data() + 2), readU16(pl.data() + 4)});
                break;
            // Any other chunk id makes the whole list invalid.
            default:
                return TAVX_E_KEY_LIST;
        }
    }
    return reader.malformed() ? TAVX_E_KEY_LIST : TAVX_OK;
}

SqlQuery buildSearchSql(const KeyQuery& query) {
    SqlQuery q;
    std::vector<std::string> conds;
    for (const auto& player : query.players) {
        // An empty prefix would match every game, so it adds no condition.
        if (player.prefix.empty()) continue;
        if (player.colour == kWhite) {
            addPrefixCondition(q, conds, "white_key", player.prefix);
        } else if (player.colour == kBlack) {
            addPrefixCondition(q, conds, "black_key", player.prefix);
        } else {
            // Either colour builds both ranges into a separate vector and joins them with OR, so
            // the white binds come before the black ones, as their ? do.
            std::vector<std::string> either;
            addPrefixCondition(q, either, "white_key", player.prefix);
            addPrefixCondition(q, either, "black_key", player.prefix);
            conds.push_back("(" + either[0] + " OR " + either[1] + ")");
        }
    }
    if (!query.opening.empty()) addPrefixCondition(q, conds, "opening_key", query.opening);
    if (!query.event.empty()) addPrefixCondition(q, conds, "event_key", query.event);
    // With one date, each nonzero part becomes an equality and a zero part is left open: year 2000
    // with month and day 0 gives only year = ?, bound to 2000.
    if (query.dates.size() == 1) {
        const auto& d = query.dates[0];
        if (d.year != 0) {
            conds.emplace_back("year = ?");
            q.binds.emplace_back(std::int64_t{d.year});
        }
        if (d.month != 0) {
            conds.emplace_back("month = ?");
            q.binds.emplace_back(std::int64_t{d.month});
        }
        if (d.day != 0) {
            conds.emplace_back("day = ?");
            q.binds.emplace_back(std::int64_t{d.day});
        }
    } else if (query.dates.size() == 2) {
        // A range compares whole dates: 15/03/2000-10/06/2001 takes in December 2000.
        // A second month or day of 0 reaches to the end of that year or month.
        const auto& a = query.dates[0];
        const auto& b = query.dates[1];
        conds.emplace_back("(year, month, day) BETWEEN (?, ?, ?) AND (?, ?, ?)");
        q.binds.emplace_back(std::int64_t{a.year});
        q.binds.emplace_back(std::int64_t{a.month});
        q.binds.emplace_back(std::int64_t{a.day});
        q.binds.emplace_back(std::int64_t{b.year});
        // Example: ends of year 2000 month 0 day 0 and year 2001 month 0 day 0 bind (2000, 0, 0)
        // and (2001, 12, 31).
        q.binds.emplace_back(std::int64_t{b.month == 0 ? 12 : b.month});
        q.binds.emplace_back(std::int64_t{b.day == 0 ? 31 : b.day});
    }
    // Conditions are joined with AND in the order they were added; with none, the query returns
    // every id.
    q.sql = "SELECT id FROM games";
    for (std::size_t i = 0; i < conds.size(); ++i)
        q.sql += (i == 0 ? " WHERE " : " AND ") + conds[i];
    return q;
}

}  // namespace zw::tavx
