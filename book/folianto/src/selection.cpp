/*
 * Turns a position's book moves into one chosen move. chooseBookMove drops moves below the minimum
 * priority, lets an optional callback adjust the list (applyLearning is built for that), and
 * filters again. It then ranks by priority and score, cuts the list to a candidate count set by
 * Variation and draws one candidate with Random15 through pickIndex and weightedWalk.
 * SelectionParams reads and writes its settings as text keys with range checks, and choiceText
 * renders a Choice with the chosen move first.
 */
#include "zw/folianto/selection.h"

#include <algorithm>
#include <charconv>
#include <ctime>

#include "zw/ascii_text.h"
#include "zw/chess/notation.h"

namespace zw::folianto {

namespace {

// Trims spaces and tabs on both sides and one leading plus, which std::from_chars would reject. It
// returns false for an empty remainder, trailing characters or a value beyond long long. Example:
// " +42\t" gives 42 and "4x" fails.
bool parseInt(std::string_view text, long long* out) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), *out);
    return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

// One row per integer setting: the case-insensitive key, the SelectionParams member reached
// through a member pointer, and the inclusive range put accepts. get and put both walk kRanged, so
// a new row serves both.
struct Ranged {
    const char* key;
    int SelectionParams::*field;
    long long min;
    long long max;
};
// The upper bound of MaxLearningDepth is the largest int, so the cast in put cannot overflow.
constexpr Ranged kRanged[] = {
    {"MinSelectPriority", &SelectionParams::minSelectPriority, 0, 5},
    {"Variation", &SelectionParams::variation, 0, 100},
    {"LearningStrength", &SelectionParams::learningStrength, 0, 100},
    {"Distribution", &SelectionParams::distribution, 0, 2},
    {"MaxLearningDepth", &SelectionParams::maxLearningDepth, 2, 0x7FFFFFFF},
};

}  // namespace

// Writes the current value as decimal text; a null output gives E_POINTER and an unknown key gives
// E_FAIL.
Status SelectionParams::get(std::string_view key, std::string* value) const {
    if (!value) return E_POINTER;
    // Only the two low bits are reported, rebuilt as bit0 + 2*bit1.
    if (equalsIgnoreCase(key, "PrioritySelect")) {
        *value = std::to_string((prioritySelect & 1) + 2 * ((prioritySelect >> 1) & 1));
        return S_OK;
    }
    for (const Ranged& r : kRanged) {
        if (equalsIgnoreCase(key, r.key)) {
            *value = std::to_string(this->*r.field);
            return S_OK;
        }
    }
    return E_FAIL;
}

// Stores a value only after it parses and passes its range, so a rejected put leaves the field as
// it was.
Status SelectionParams::put(std::string_view key, std::string_view value) {
    long long v = 0;
    if (equalsIgnoreCase(key, "PrioritySelect")) {
        if (!parseInt(value, &v)) return E_FAIL;
        // Any integer is accepted and only bits 0 and 1 are kept: 7 stores 3 and 2 stores 2.
        prioritySelect = static_cast<int>(v & 3);
        return S_OK;
    }
    for (const Ranged& r : kRanged) {
        if (equalsIgnoreCase(key, r.key)) {
            if (!parseInt(value, &v) || v < r.min || v > r.max) return E_FAIL;
            this->*r.field = static_cast<int>(v);
            return S_OK;
        }
    }
    return E_FAIL;
}

// Seed from time since boot in hundredths of a second: 12.345 s gives 12345 ms, then 1234. The
// count is truncated to 32 bits, so it wraps after about 497 days.
std::uint32_t bootTimeSeed() {
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    const long long ms = static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
    return static_cast<std::uint32_t>(ms / 10);
}

// Ten points per net win for the side to move, clamped to ±200, then scaled by strength percent
// with truncation toward zero. Example: 1 win and 2 losses at 33 gives -10*33/100 = -3; 30 losses
// at 50 gives -300, clamped to -200, then -100. No games gives 0.
int learningValue(int own, int opp, int strength) {
    if (own + opp == 0) return 0;
    const long long d = std::clamp<long long>(10LL * own - 10LL * opp, -200, 200);
    return static_cast<int>(d * strength / 100);
}

// Copies or adds learned results into the matching list entries and turns them into a learning
// bonus. It acts only with distribution 1, two or more listed moves and a strength of at least 1;
// otherwise applied stays false and nothing is touched.
LearningOutcome applyLearning(MoveRecords& list, MoveRecords& learned, bool blackToMove,
                              const SelectionParams& p, LearningMode mode) {
    LearningOutcome out;
    if (p.distribution != 1 || list.size() < 2 || p.learningStrength < 1) return out;
    out.applied = true;
    // Linear search for the first learned entry that sameBookMove matches; listed moves without
    // one are skipped below.
    auto counterpart = [&](const INTERNAL_MOVES& m) -> INTERNAL_MOVES* {
        for (INTERNAL_MOVES& l : learned)
            if (sameBookMove(l.move, m.move)) return &l;
        return nullptr;
    };
    const bool allLow = std::all_of(list.begin(), list.end(), [&](const INTERNAL_MOVES& m) {
        const INTERNAL_MOVES* c = counterpart(m);
        return c && c->priority < 3;
    });
    // The reset lifts every learned entry, listed or not, back to priority 3 and clears gray. It
    // runs before the loop, so after a reset no counterpart is below 3 and the priority takeover
    // further down cannot fire.
    if (allLow) {
        for (INTERNAL_MOVES& l : learned) {
            l.priority = 3;
            l.present = (l.present | kHasPriority) & ~kGray;
        }
        out.resetWritten = !learned.empty();
    }
    for (INTERNAL_MOVES& m : list) {
        const INTERNAL_MOVES* c = counterpart(m);
        if (!c) continue;
        // Replace overwrites the list's counts; Add sums them, e.g. 10 plays plus 4 learned makes
        // 14.
        if (mode == LearningMode::Replace) {
            m.whiteWins = c->whiteWins;
            m.blackWins = c->blackWins;
            m.timesPlayed = c->timesPlayed;
        } else {
            m.whiteWins += c->whiteWins;
            m.blackWins += c->blackWins;
            m.timesPlayed += c->timesPlayed;
        }
        m.present |= kHasWhiteWins | kHasBlackWins | kHasTimesPlayed;
        // The bonus uses only the counterpart's counts, seen from the side to move: with Black to
        // move, Black's wins are its own.
        const int own = blackToMove ? c->blackWins : c->whiteWins;
        const int opp = blackToMove ? c->whiteWins : c->blackWins;
        m.learning = learningValue(own, opp, p.learningStrength);
        m.present |= kHasLearning;
        // Only Replace folds the bonus into score, which pickIndex's weights read; Add records
        // learning and leaves score unchanged.
        if (mode == LearningMode::Replace) m.score += m.learning;
        // A learned priority below 3 is taken over only at low variation and full strength;
        // chooseBookMove's second filter can then drop the move.
        if (p.variation <= 25 && p.learningStrength == 100 && c->priority < 3)
            m.priority = c->priority;
    }
    return out;
}

// Fills a missing score from sscore, or from 0, then adds 32 per priority point: with sscore 11
// and priority 3 the result is 107. The bonus is added on every call, so a second call counts the
// priority again.
void scoreForSelection(INTERNAL_MOVES& m) {
    if (!m.has(kHasScore)) {
        m.score = m.has(kHasSScore) ? m.sscore : 0;
        m.present |= kHasScore;
    }
    m.score += 32 * m.priority;
}

// Finds the weight whose cumulative span holds t, with each span's upper end inclusive. With {70,
// 70, 10} and t 141: subtract 70 (71, k 1), subtract 70 (1, k 2), and 1 does not exceed 10, so 2.
// w must be non-empty. With non-negative weights and t at most their sum, the walk stops by the
// last index; the modulo keeps k in range.
int weightedWalk(const std::vector<int>& w, long long t) {
    const int c = static_cast<int>(w.size());
    int k = 0;
    if (t > w[0]) {
        do {
            t -= w[k];
            k = (k + 1) % c;
        } while (t > w[k]);
    }
    return k;
}

namespace {

void keepSelectable(MoveRecords& list, int minPriority) {
    std::erase_if(list, [&](const INTERNAL_MOVES& m) { return m.priority < minPriority; });
}

// Picks among the first c ranked moves. A single candidate returns 0 without drawing, so the
// generator advances only when there is a choice. Distribution 0 is uniform. Distribution 1 shifts
// scores so the lowest score in the whole list weighs 10: scores 100, 100 and 40 give 70, 70 and
// 10. Distribution 2 weighs by timesPlayed.
int pickIndex(const MoveRecords& r, int c, int minScore, const SelectionParams& p, Random15& rng) {
    if (c <= 1) return 0;
    const int random = rng.next();
    if (p.distribution == 0) return random % c;
    std::vector<int> w(c);
    double sum = 0;
    for (int i = 0; i < c; ++i) {
        w[i] = p.distribution == 1 ? r[i].score + (10 - minScore) : r[i].timesPlayed;
        sum += w[i];
    }
    // All-zero weights, as when no move has been played, fall back to a uniform draw.
    if (sum < 1) return random % c;
    // next() yields 0 through 32767, so t runs from 0 up to the full sum.
    const long long t = static_cast<long long>(random / 32767.0 * sum);
    return weightedWalk(w, t);
}

}  // namespace

// Takes the moves by value, so the caller's list is untouched and learning changes stay inside
// this call. When no move survives, chosen keeps the Choice default, which the tests see as -1.
Choice chooseBookMove(MoveRecords moves, const SelectionParams& p, Random15& rng,
                      const std::function<void(MoveRecords&)>& learn) {
    Choice out;
    keepSelectable(moves, p.minSelectPriority);
    if (moves.empty()) return out;
    // Filtering before the callback skips learning when nothing is selectable; filtering after it
    // drops moves whose priority learning lowered.
    if (learn) learn(moves);
    keepSelectable(moves, p.minSelectPriority);
    const int n = static_cast<int>(moves.size());
    if (n == 0) return out;
    // minScore covers every remaining move, not just the candidates, so it fixes the shift
    // pickIndex applies.
    int minScore = moves[0].score;
    for (const INTERNAL_MOVES& m : moves) minScore = std::min(minScore, m.score);
    // The stable sort keeps the book's order among moves equal in priority and score.
    std::stable_sort(moves.begin(), moves.end(), [](const INTERNAL_MOVES& a, const INTERNAL_MOVES& b) {
        if (a.priority != b.priority) return a.priority > b.priority;
        return a.score > b.score;
    });
    int g = n;
    if (p.topPriorityOnly()) {
        g = 1;
        while (g < n && moves[g].priority == moves[0].priority) ++g;
    }
    int c = 1;
    if (n >= 2 && g >= 2 && p.variation >= 1) {
        // Takes Variation percent of the group, rounded up, then extends over following moves that
        // score at least as much as the last one taken. Example: a group of 3 at variation 50
        // gives (150+99)/100 = 2, and a third move tying the second makes 3.
        c = (p.variation * g + 99) / 100;
        const int ref = moves[c - 1].score;
        while (c < g && moves[c].score >= ref) ++c;
    }
    out.candidates = c;
    out.chosen = pickIndex(moves, c, minScore, p, rng);
    out.ranked = std::move(moves);
    return out;
}

// SAN of the chosen move first, then the other candidates in ranked order, one per line; moves
// ranked past the candidates are omitted. A negative chosen gives an empty string.
std::string choiceText(const Choice& c) {
    if (c.chosen < 0) return {};
    std::string text = chess::moveToSan(c.ranked[c.chosen].move);
    for (int i = 0; i < c.candidates; ++i) {
        if (i == c.chosen) continue;
        text += '\n';
        text += chess::moveToSan(c.ranked[i].move);
    }
    return text;
}

}  // namespace zw::folianto
