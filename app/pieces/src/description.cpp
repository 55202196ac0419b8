/*
 * Parses description text into a PieceSetDescription and reports the first error with its 1-based
 * line. parseDescription cuts the text into lines, requires the [Pieceset description] header
 * before any key, and passes each key=value line to readKey. readKey dispatches on the key name,
 * ignoring case, to small readers that bound every value and throw Failure on bad input.
 * parseDescription catches Failure for each line, and after the last line it checks that the set
 * names bitmaps or a font with enough data to draw all twelve pieces.
 */
#include "zw/pieces/description.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <vector>

namespace zw::pieces {
namespace {

// The cast to unsigned char keeps isspace defined for bytes above 0x7F. A '\r' left by CRLF line
// ends is removed here as well.
std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// Byte-wise ASCII case folding, so "PIECEBMP" matches "PieceBMP" and the section header may be
// written in any case.
bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The readers throw this with a message for the user; only parseDescription catches it, and it
// adds the line number.
struct Failure {
    std::string text;
};

int readInt(std::string_view s, int lo, int hi, const char* what) {
    s = trim(s);
    int v = 0;
    // from_chars takes no '+' and no spaces, and `end` must reach the end of the trimmed text. So
    // "12px" and "1 2" fail, and a value too large for int fails through ec.
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || v < lo || v > hi)
        throw Failure{std::string(what) + " must be a number from " + std::to_string(lo) + " to " +
                      std::to_string(hi)};
    return v;
}

std::uint32_t readColor(std::string_view s) {
    s = trim(s);
    // The 0x prefix is dropped only when digits follow it. Thus "0xFF8000" reads as 0xFF8000, "0x"
    // alone fails at the 'x', and "1000000" (seven digits) fails because it exceeds 0xFFFFFF.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s.remove_prefix(2);
    std::uint32_t v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, 16);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size() || v > 0xFFFFFF)
        throw Failure{"a colour is six hexadecimal digits at most"};
    return v;
}

// Relative to the description's folder and never out of it.
std::string readFileName(std::string_view s) {
    s = trim(s);
    if (s.empty() || s.size() > 255) throw Failure{"a file name must have 1 to 255 characters"};
    std::string name(s);
    for (char& c : name) {
        // Backslashes are turned into slashes before the checks, so "sub\a.bmp" is checked and
        // returned as "sub/a.bmp".
        if (c == '\\') c = '/';
        if (static_cast<unsigned char>(c) < 0x20)
            throw Failure{"a file name has control characters"};
    }
    if (name.front() == '/') throw Failure{"a file name must be relative to the set's folder"};
    // Each slash-separated part is compared with "..". For example "a/../b" fails at its second
    // part, while "a..b" and "..." pass. After the last part, start passes name.size() and the
    // loop ends.
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t slash = name.find('/', start);
        if (slash == std::string::npos) slash = name.size();
        if (name.compare(start, slash - start, "..") == 0 && slash - start == 2)
            throw Failure{"a file name must stay inside the set's folder"};
        start = slash + 1;
    }
    return name;
}

// Splits on commas, spaces and tabs and skips empty fields, so "1, 2,,3 4" gives four items. It
// stops after 16 items, and callers then require an exact count.
std::vector<std::string_view> splitNumbers(std::string_view s) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < s.size() && out.size() < 16) {
        while (i < s.size() && (s[i] == ',' || s[i] == ' ' || s[i] == '\t')) ++i;
        std::size_t j = i;
        while (j < s.size() && s[j] != ',' && s[j] != ' ' && s[j] != '\t') ++j;
        if (j > i) out.push_back(s.substr(i, j - i));
        i = j;
    }
    return out;
}

double readReal(std::string_view s) {
    s = trim(s);
    double v = 0;
    // from_chars also accepts "inf" and "nan"; the isfinite test refuses them.
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v) ||
        std::fabs(v) > kMaxViewValue)
        throw Failure{"View= needs four real numbers of at most 10000"};
    return v;
}

// Upper-case letters give White slots 0..5 and lower-case letters give Black slots 6..11. For
// example 'Q' gives 1, 'n' gives 10, and any other character gives -1.
int slotOfLetter(char c) {
    static constexpr char kLetters[] = "KQRBNP";  // pieceSlot order within a side
    for (int i = 0; i < 6; ++i) {
        if (c == kLetters[i]) return i;
        if (c == std::tolower(static_cast<unsigned char>(kLetters[i]))) return 6 + i;
    }
    return -1;
}

// Reads four comma-separated edges and then a kind. S records the square size; P or M lays one
// rectangle per letter side by side, starting at the given one. For example "0,0,40,40,P KQ" puts
// the White king at 0..40 and the White queen at 40..80.
void readPieces(std::string_view value, PieceSetDescription& d) {
    // left, top, right, bottom, then S | P<letters> | M<letters>
    PieceRect r;
    int* fields[4] = {&r.left, &r.top, &r.right, &r.bottom};
    for (int i = 0; i < 4; ++i) {
        std::size_t comma = value.find(',');
        if (comma == std::string_view::npos) throw Failure{"Pieces= needs four numbers and a kind"};
        *fields[i] = readInt(value.substr(0, comma), 0, kMaxCoordinate, "a rectangle's edge");
        value.remove_prefix(comma + 1);
    }
    // Refusing empty or inverted rectangles keeps width() positive, so each following letter moves
    // to the right.
    if (r.right <= r.left || r.bottom <= r.top) throw Failure{"a rectangle must not be empty"};
    value = trim(value);
    if (value.empty()) throw Failure{"Pieces= needs S, P or M after the rectangle"};
    // The kind letter may be in either case, but the piece letters keep their case because it
    // chooses the side.
    char kind = static_cast<char>(std::toupper(static_cast<unsigned char>(value.front())));
    std::string_view letters = trim(value.substr(1));
    if (kind == 'S') {
        if (!letters.empty()) throw Failure{"Pieces= with S takes no letters"};
        d.squareWidth = r.width();
        d.squareHeight = r.height();
        return;
    }
    if (kind != 'P' && kind != 'M') throw Failure{"Pieces= kind must be S, P or M"};
    if (letters.empty() || letters.size() > 12)
        throw Failure{"Pieces= needs 1 to 12 piece letters"};
    // A later Pieces= line for the same letter overwrites the earlier rectangle.
    auto& table = kind == 'P' ? d.pieces : d.masks;
    for (std::size_t i = 0; i < letters.size(); ++i) {
        int slot = slotOfLetter(letters[i]);
        if (slot < 0) throw Failure{"unknown piece letter in Pieces="};
        PieceRect at = r;
        at.left += static_cast<int>(i) * r.width();
        at.right += static_cast<int>(i) * r.width();
        // Only the right edge can pass the limit: left starts at 0 or more and only moves right.
        // At most 11 shifts of at most 16384 stay far inside int.
        if (at.right > kMaxCoordinate)
            throw Failure{"a piece rectangle lies beyond the bitmap limit"};
        table[static_cast<std::size_t>(slot)] = at;
    }
}

std::string readText(std::string_view s, std::size_t max, const char* what) {
    s = trim(s);
    if (s.size() > max) throw Failure{std::string(what) + " is too long"};
    return std::string(s);
}

// Keys are matched without case, and a repeated key overwrites the earlier value. FldBmpScaleMode
// is accepted and ignored.
void readKey(std::string_view key, std::string_view value, PieceSetDescription& d) {
    auto is = [&](std::string_view k) { return equalsNoCase(key, k); };
    if (is("PieceBMP"))
        d.pieceBmp = readFileName(value);
    else if (is("MaskBMP"))
        d.maskBmp = readFileName(value);
    else if (is("BoardBMP"))
        d.boardBmp = readFileName(value);
    else if (is("WhtFldBMP"))
        d.whiteFieldBmp = readFileName(value);
    else if (is("BlkFldBMP"))
        d.blackFieldBmp = readFileName(value);
    else if (is("BoardRGN"))
        d.boardRgn = readFileName(value);
    else if (is("FldBmpScaleMode"))
        return;
    else if (is("FontFace"))
        d.fontFace = readText(value, 64, "FontFace=");
    else if (is("FontWeight"))
        d.fontWeight = readInt(value, 0, 1000, "FontWeight=");
    else if (is("FontCharSet"))
        d.fontCharSet = readInt(value, 0, 255, "FontCharSet=");
    else if (is("FontWhtColor"))
        d.fontWhiteColor = readColor(value);
    else if (is("FontBlkColor"))
        d.fontBlackColor = readColor(value);
    else if (is("FontWhtBkColor"))
        d.fontWhiteBkColor = readColor(value);
    else if (is("FontBlkBkColor"))
        d.fontBlackBkColor = readColor(value);
    else if (is("FontFigurineMap"))
        d.figurineMap = readText(value, 64, "FontFigurineMap=");
    else if (is("FontFigurineMaskMap"))
        d.figurineMaskMap = readText(value, 64, "FontFigurineMaskMap=");
    else if (is("Pieces"))
        readPieces(value, d);
    else if (is("View")) {
        auto parts = splitNumbers(value);
        // splitNumbers returns up to 16 items, so a fifth number makes the count wrong and the
        // line fails. hasView is set only after all four numbers have been read.
        if (parts.size() != 4) throw Failure{"View= needs four real numbers"};
        for (std::size_t i = 0; i < 4; ++i) d.view[i] = readReal(parts[i]);
        d.hasView = true;
    } else if (is("Mode"))
        d.mode = readInt(value, 0, 255, "Mode=");
    else if (is("BestFit") || is("Origin")) {
        auto parts = splitNumbers(value);
        // The message repeats the key as the file spells it, e.g. "origin= needs two numbers".
        if (parts.size() != 2) throw Failure{std::string(key) + "= needs two numbers"};
        int x = readInt(parts[0], 0, kMaxCoordinate, "a size or position");
        int y = readInt(parts[1], 0, kMaxCoordinate, "a size or position");
        // The key is compared again to decide which pair of fields the two numbers fill.
        if (is("BestFit")) {
            d.bestFitWidth = x;
            d.bestFitHeight = y;
        } else {
            d.originX = x;
            d.originY = y;
        }
    }
    // Unknown keys are left for newer writers of the format.
}

}  // namespace

// Maps chess-core types 1..6 (the table runs pawn..king) to slots in K Q R B N P order. For
// example a Black king (type 6, side 1) gives 6 + 0 = 6, and any input out of range gives -1.
int pieceSlot(int type, int side) {
    static constexpr int kSlotOfType[7] = {-1, 5, 4, 3, 2, 1, 0};  // pawn..king
    if (type < 1 || type > 6 || (side != 0 && side != 1)) return -1;
    return side * 6 + kSlotOfType[type];
}

DescriptionResult parseDescription(std::string_view text) {
    DescriptionResult result;
    // The whole text is refused before any line is read. loadDescriptionSet reads one byte past
    // the limit so that this test can see an oversized file.
    if (text.size() > kMaxDescriptionBytes) {
        result.error = "the description is larger than 64 KB";
        return result;
    }
    bool sawSection = false;
    int lineNo = 0;
    while (!text.empty()) {
        std::size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        // A last line without a newline gets npos, and the rest of the text is taken.
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        ++lineNo;
        try {
            // The length is checked before trimming, so leading and trailing blanks count toward
            // the 1024-byte limit.
            if (line.size() > kMaxLineBytes) throw Failure{"a line is longer than 1024 bytes"};
            line = trim(line);
            if (line.empty() || line.front() == ';') continue;
            // Only blank lines and ';' comments may come before the header; any other first line
            // is an error.
            if (!sawSection) {
                if (!equalsNoCase(line, "[Pieceset description]"))
                    throw Failure{"the file does not start with [Pieceset description]"};
                sawSection = true;
                continue;
            }
            std::size_t eq = line.find('=');
            if (eq == std::string_view::npos) {
                // A line starting with '[' ends this section, so keys in later sections are never
                // read.
                if (line.front() == '[') break;  // another section: ours is over
                throw Failure{"a line without \"=\""};
            }
            readKey(trim(line.substr(0, eq)), line.substr(eq + 1), result.description);
        } catch (const Failure& f) {
            result.line = lineNo;
            result.error = f.text;
            return result;
        }
    }
    // An empty text, or one holding only blanks and comments, arrives here without a header.
    if (!sawSection) {
        result.error = "the file does not start with [Pieceset description]";
        return result;
    }
    const auto& d = result.description;
    bool bitmaps = !d.pieceBmp.empty();
    if (!bitmaps && !d.usesFont()) {
        result.error = "the set names neither PieceBMP= nor FontFace=";
        return result;
    }
    // A bitmap set without a font must define all twelve piece rectangles; when a font is named,
    // it draws the pieces and the rectangles are optional.
    if (bitmaps && !d.usesFont()) {
        for (const auto& r : d.pieces)
            if (!r) {
                result.error = "PieceBMP= needs a rectangle for each of the twelve pieces";
                return result;
            }
    }
    // A set with a font but no bitmaps needs at least twelve map characters, one per slot; paint
    // never uses characters past the twelfth.
    if (d.usesFont() && d.figurineMap.size() < 12 && !bitmaps) {
        result.error = "FontFigurineMap= needs twelve characters";
        return result;
    }
    result.ok = true;
    return result;
}

}  // namespace zw::pieces
