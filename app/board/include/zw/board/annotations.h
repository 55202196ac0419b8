#pragma once
// Arrows and square marks the user draws, kept in a move's comment in the
// "[%cal Ge2e4,Rd7d5]" and "[%csl Gd4]" commands other chess programs use.
#include <string>
#include <string_view>
#include <vector>

namespace zw::board {

struct Arrow {
    int from = 0, to = 0;  // 0..63
    char colour = 'G';     // G, R, Y or B
    bool operator==(const Arrow&) const = default;
};

struct SquareMark {
    int square = 0;
    char colour = 'G';
    bool operator==(const SquareMark&) const = default;
};

struct Annotations {
    std::vector<Arrow> arrows;
    std::vector<SquareMark> marks;
    bool operator==(const Annotations&) const = default;
    bool empty() const { return arrows.empty() && marks.empty(); }
};

// Reads every [%cal] and [%csl] command; malformed entries are skipped.
Annotations readAnnotations(std::string_view comment);

// The comment with its [%cal]/[%csl] commands replaced by those of `a` (none
// when `a` is empty), the rest of the text kept.
std::string writeAnnotations(std::string_view comment, const Annotations& a);

// Adds the arrow, or removes it when the same squares already carry one (a
// second drag with another colour recolours it).
void toggleArrow(Annotations& a, const Arrow& arrow);
void toggleMark(Annotations& a, const SquareMark& mark);

}  // namespace zw::board
