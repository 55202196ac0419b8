#pragma once
// The frame's four visual styles as palettes. Style 0 keeps the desktop's own
// palette (light or dark as the user chose there); the others replace it.
class QPalette;

namespace zw::frame {

inline constexpr int VISUAL_STYLE_COUNT = 4;

// The palette of a style; style 0 (and any number out of range) gives `desktop`.
QPalette visualStylePalette(int style, const QPalette& desktop);

// Applies a style to the whole application, remembering the desktop's palette
// the first time so that style 0 can return to it.
void applyVisualStyle(int style);

}  // namespace zw::frame
