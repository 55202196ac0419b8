/*
 * Reads, writes and toggles the square marks and arrows kept inside a move comment as [%csl ...]
 * and [%cal ...] commands. forEachCommand finds each such command and hands its kind, body and
 * span in the text to a callback. readAnnotations parses the bodies into marks and arrows.
 * writeAnnotations cuts every command out of the comment, tidies the blanks left behind, and puts
 * freshly built commands in front of the remaining text. The toggles add, recolour or remove one
 * entry, so the usual round trip is read, toggle, write.
 */
#include "zw/board/annotations.h"

#include <algorithm>
#include <cctype>

namespace zw::board {
namespace {

bool isColour(char c) {
    return c == 'G' || c == 'R' || c == 'Y' || c == 'B';
}

// Square index with a1 = 0 (rank * 8 + file), read from the first two characters only: "e4" gives
// 3 * 8 + 4 = 28. Anything else gives -1.
int readSquare(std::string_view s) {
    if (s.size() < 2 || s[0] < 'a' || s[0] > 'h' || s[1] < '1' || s[1] > '8') return -1;
    return (s[1] - '1') * 8 + (s[0] - 'a');
}

// The inverse of readSquare for 0..63: 28 gives "e4".
std::string name(int sq) {
    return {static_cast<char>('a' + sq % 8), static_cast<char>('1' + sq / 8)};
}

// Calls fn(kind, body, begin, end) for each [%cal ...] / [%csl ...] command.
template <class Fn>
void forEachCommand(std::string_view text, Fn fn) {
    std::size_t pos = 0;
    // An unclosed "[%" ends the scan. Other commands such as [%clk ...] are stepped over. The kind
    // must be followed by a blank or the bracket, so "[%calx]" is not taken. The body handed on
    // keeps its leading blank.
    while ((pos = text.find("[%", pos)) != std::string_view::npos) {
        std::size_t close = text.find(']', pos);
        if (close == std::string_view::npos) return;
        std::string_view inner = text.substr(pos + 2, close - pos - 2);
        std::string_view kind = inner.substr(0, std::min<std::size_t>(3, inner.size()));
        if ((kind == "cal" || kind == "csl") && (inner.size() == 3 || inner[3] == ' '))
            fn(kind, inner.substr(3), pos, close + 1);
        pos = close + 1;
    }
}

// Splits on commas and blanks and drops empty pieces: " Ge2e4, Rd1d8" gives "Ge2e4" and "Rd1d8".
std::vector<std::string_view> items(std::string_view body) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < body.size()) {
        while (i < body.size() && (body[i] == ',' || body[i] == ' ')) ++i;
        std::size_t j = i;
        while (j < body.size() && body[j] != ',' && body[j] != ' ') ++j;
        if (j > i) out.push_back(body.substr(i, j - i));
        i = j;
    }
    return out;
}

}  // namespace

Annotations readAnnotations(std::string_view comment) {
    Annotations a;
    forEachCommand(
        comment, [&](std::string_view kind, std::string_view body, std::size_t, std::size_t) {
            for (std::string_view item : items(body)) {
                if (item.empty() || !isColour(item[0])) continue;
                // An arrow item is a colour and two squares, five characters: "Ge2e4" reads e2 =
                // 12 from "e2e4" and e4 = 28 from "e4". An arrow to its own square is dropped.
                if (kind == "cal" && item.size() == 5) {
                    int from = readSquare(item.substr(1)), to = readSquare(item.substr(3));
                    if (from >= 0 && to >= 0 && from != to) a.arrows.push_back({from, to, item[0]});
                } else if (kind == "csl" && item.size() == 3) {
                    if (int sq = readSquare(item.substr(1)); sq >= 0)
                        a.marks.push_back({sq, item[0]});
                }
            }
        });
    return a;
}

// Every cal/csl command is removed, even ones that parsed to nothing. Runs of blanks and leading
// or trailing blanks are removed, so "good [%csl Ge4] move" with empty annotations becomes "good
// move". Marks come first, then arrows, then the text.
std::string writeAnnotations(std::string_view comment, const Annotations& a) {
    std::string rest;
    std::size_t last = 0;
    forEachCommand(comment,
                   [&](std::string_view, std::string_view, std::size_t begin, std::size_t end) {
                       rest.append(comment.substr(last, begin - last));
                       last = end;
                   });
    rest.append(comment.substr(last));
    // Collapse the blanks the removed commands leave behind.
    std::string text;
    for (char c : rest)
        if (!(c == ' ' && (text.empty() || text.back() == ' '))) text += c;
    while (!text.empty() && text.back() == ' ') text.pop_back();

    std::string commands;
    if (!a.marks.empty()) {
        commands += "[%csl ";
        for (std::size_t i = 0; i < a.marks.size(); ++i)
            commands +=
                (i ? "," : "") + std::string(1, a.marks[i].colour) + name(a.marks[i].square);
        commands += "]";
    }
    if (!a.arrows.empty()) {
        if (!commands.empty()) commands += ' ';
        commands += "[%cal ";
        for (std::size_t i = 0; i < a.arrows.size(); ++i)
            commands += (i ? "," : "") + std::string(1, a.arrows[i].colour) +
                        name(a.arrows[i].from) + name(a.arrows[i].to);
        commands += "]";
    }
    if (commands.empty()) return text;
    return text.empty() ? commands : commands + " " + text;
}

// Arrows are matched by from and to only. A new one is appended, the same squares with another
// colour are recoloured, and the same colour again removes it.
void toggleArrow(Annotations& a, const Arrow& arrow) {
    auto it = std::find_if(a.arrows.begin(), a.arrows.end(), [&](const Arrow& x) {
        return x.from == arrow.from && x.to == arrow.to;
    });
    if (it == a.arrows.end())
        a.arrows.push_back(arrow);
    else if (it->colour != arrow.colour)
        it->colour = arrow.colour;
    else
        a.arrows.erase(it);
}

// Marks are matched by square, with the same append, recolour or remove rule as toggleArrow.
void toggleMark(Annotations& a, const SquareMark& mark) {
    auto it = std::find_if(a.marks.begin(), a.marks.end(),
                           [&](const SquareMark& x) { return x.square == mark.square; });
    if (it == a.marks.end())
        a.marks.push_back(mark);
    else if (it->colour != mark.colour)
        it->colour = mark.colour;
    else
        a.marks.erase(it);
}

}  // namespace zw::board
