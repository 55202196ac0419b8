#pragma once
// Piece-set description files: a small INI-like text that names the bitmaps or
// the figurine font of a set. The parser trusts nothing: every number and
// rectangle is bounded, file names stay inside the description's folder, and
// the whole text and each line have a size limit.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zw::pieces {

inline constexpr std::size_t kMaxDescriptionBytes = 64 * 1024;
inline constexpr std::size_t kMaxLineBytes = 1024;
inline constexpr int kMaxCoordinate = 16384;  // pixels in a bitmap
inline constexpr double kMaxViewValue = 10000.0;

struct PieceRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool operator==(const PieceRect&) const = default;
};

// Index of a piece in the per-piece tables: White king..pawn 0..5, Black 6..11.
int pieceSlot(int type, int side);

struct PieceSetDescription {
    std::string pieceBmp, maskBmp, boardBmp, whiteFieldBmp, blackFieldBmp, boardRgn;
    std::string fontFace;
    int fontWeight = 400;
    int fontCharSet = 0;
    // 0xRRGGBB; the background colours are optional.
    std::uint32_t fontWhiteColor = 0xFFFFFF, fontBlackColor = 0x000000;
    std::optional<std::uint32_t> fontWhiteBkColor, fontBlackBkColor;
    std::string figurineMap, figurineMaskMap;
    std::array<std::optional<PieceRect>, 12> pieces{}, masks{};
    int squareWidth = 0, squareHeight = 0;
    std::array<double, 4> view{};
    bool hasView = false;
    int mode = 0;
    int bestFitWidth = 0, bestFitHeight = 0;
    int originX = 0, originY = 0;

    bool usesFont() const { return !fontFace.empty(); }
};

struct DescriptionResult {
    bool ok = false;
    int line = 0;       // 1-based line of the first error
    std::string error;  // empty when ok
    PieceSetDescription description;
};

DescriptionResult parseDescription(std::string_view text);

}  // namespace zw::pieces
