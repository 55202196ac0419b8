/*
 * Helpers for the move records the service gathers from several books. sameBookMove decides when
 * two books name the same move. mergeBookMove uses it to fold each book's records into one list,
 * keeping the earlier record unless a gray one can be replaced. sortForDisplay then orders the
 * merged list, and recordText renders each record as SAN followed by key=value attributes.
 */
#include "zw/folianto/book_moves.h"

#include <algorithm>
#include <cstdio>

#include "zw/chess/notation.h"

namespace zw::folianto {

// Squares are compared only in their 0x77 bits, so bits outside that mask never separate two
// records. Flags must be equal, so for example promotions to different pieces stay separate moves.
bool sameBookMove(const EVAR& a, const EVAR& b) {
    return (a.from & 0x77) == (b.from & 0x77) && (a.to & 0x77) == (b.to & 0x77) &&
           a.flags == b.flags;
}

std::string recordText(const INTERNAL_MOVES& m) {
    std::string out = chess::moveToSan(m.move);
    char buf[96];
    // Appends one attribute only when its presence bit is set, so an absent field is left out
    // rather than printed as 0. buf is reused for one attribute at a time.
    auto num = [&](std::uint32_t bit, const char* fmt, int v) {
        if (!m.has(bit)) return;
        std::snprintf(buf, sizeof buf, fmt, v);
        out += buf;
    };
    num(kHasBookPriority, " bookpriority=%d", m.bookpriority);
    num(kHasPriority, " priority=%d", m.priority);
    if (m.gray()) out += " gray=1";
    num(kHasFlag, " flag=%d", m.flag);
    num(kHasScore, " score=%d", m.score);
    num(kHasLearning, " learning=%d", m.learning);
    num(kHasWhiteWins, " WhiteWins=%d", m.whiteWins);
    num(kHasBlackWins, " BlackWins=%d", m.blackWins);
    num(kHasTimesPlayed, " TimesPlayed=%d", m.timesPlayed);
    num(kHasSScore, " sscore=%d", m.sscore);
    num(kHasPermil, " PermilPlayed=%d", m.permilPlayed);
    num(kHasAvgElo, " AvgElo=%d", m.avgElo);
    num(kHasAvgEloPerf, " AvgEloPerf=%d", m.avgEloPerf);
    // Player and best game are quoted text rather than numbers, so they do not go through num.
    if (m.has(kHasPlayer)) out += " EocPlayer=\"" + m.player + "\"";
    if (m.has(kHasBestGame)) out += " EocBestGame=\"" + m.bestGame + "\"";
    return out;
}

// Returns the index where incoming now stands, or -1 when it was dropped. A known move is replaced
// only when the kept record is gray and the new one is not; otherwise the first record wins, so
// books merged earlier take precedence.
int mergeBookMove(MoveRecords& list, INTERNAL_MOVES incoming) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (!sameBookMove(list[i].move, incoming.move)) continue;
        if (list[i].gray() && !incoming.gray()) {
            list[i] = std::move(incoming);
            return static_cast<int>(i);
        }
        return -1;
    }
    list.push_back(std::move(incoming));
    return static_cast<int>(list.size() - 1);
}

namespace {

// Score, else sscore, else 0, plus learning when present; for example sscore 20 with learning -5
// gives 15.
int displayScore(const INTERNAL_MOVES& m) {
    int v = m.has(kHasScore) ? m.score : (m.has(kHasSScore) ? m.sscore : 0);
    if (m.has(kHasLearning)) v += m.learning;
    return v;
}

// Negative when a goes first.
int compareDisplay(const INTERNAL_MOVES& a, const INTERNAL_MOVES& b) {
    // Order of keys: non-gray before gray, then higher priority, then higher display score, then
    // more times played.
    if (a.gray() != b.gray()) return a.gray() ? 1 : -1;
    if (a.priority != b.priority) return a.priority > b.priority ? -1 : 1;
    const int sa = displayScore(a), sb = displayScore(b);
    if (sa != sb) return sa > sb ? -1 : 1;
    if (a.timesPlayed != b.timesPlayed) return a.timesPlayed > b.timesPlayed ? -1 : 1;
    return 0;
}

}  // namespace

// stable_sort keeps the merge order among moves that compare equal. With byBookFirst, non-gray
// moves come first and lower bookpriority (an earlier book) is placed ahead before the display
// comparison applies.
void sortForDisplay(MoveRecords& list, bool byBookFirst) {
    std::stable_sort(list.begin(), list.end(), [&](const INTERNAL_MOVES& a, const INTERNAL_MOVES& b) {
        if (byBookFirst) {
            if (a.gray() != b.gray()) return !a.gray();
            if (a.bookpriority != b.bookpriority) return a.bookpriority < b.bookpriority;
        }
        return compareDisplay(a, b) < 0;
    });
}

}  // namespace zw::folianto
