/*
 * Chooses the Qt character format for each styled run of move-list text and supplies the
 * platform's fixed-pitch font.
 */
#include "zw/views/view_style.h"

#include <QFontDatabase>

namespace zw::views {

QTextCharFormat runFormat(const TextRun& run) {
    QTextCharFormat f;
    switch (run.style) {
        case RunStyle::Standard:
            f.setFontWeight(QFont::Bold);
            break;
        case RunStyle::Moves:
            // Move runs are drawn DemiBold; other main-line runs keep the normal weight.
            f.setFontWeight(run.move ? QFont::DemiBold : QFont::Normal);
            break;
        case RunStyle::Variation: {
            // Three colours for the levels, repeating from the fourth on.
            static const QColor kLevels[] = {QColor(0, 0, 160), QColor(0, 110, 0),
                                             QColor(140, 0, 110)};
            // The +3 keeps the index non-negative for level 0, which gives (0-1+3)%3 = 2; level 1
            // gives 0, and level 4 wraps back to 0.
            f.setForeground(kLevels[(run.level - 1 + 3) % 3]);
            break;
        }
        case RunStyle::Annotation:
            f.setForeground(QColor(90, 90, 90));
            f.setFontItalic(true);
            break;
        case RunStyle::Info:
            f.setForeground(QColor(0, 100, 140));
            break;
    }
    return f;
}

QFont fixedFont() {
    return QFontDatabase::systemFont(QFontDatabase::FixedFont);
}

}  // namespace zw::views
