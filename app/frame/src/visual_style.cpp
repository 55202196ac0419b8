/*
 * Builds whole-application palettes from eight base colours and switches the Qt style to match.
 * visualStylePalette picks a scheme for styles 1 to 3 and hands back the given desktop palette for
 * anything else. fromScheme sets the palette roles, deriving the bevel shades, placeholder text
 * and disabled text from the base colours. applyVisualStyle captures the desktop palette and style
 * on its first call and uses them for style 0.
 */
#include "visual_style.h"

#include <QApplication>
#include <QColor>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

namespace zw::frame {
namespace {

struct Scheme {
    QColor window, base, alternate, text, button, highlight, highlightedText, link;
};

QPalette fromScheme(const Scheme& s) {
    QPalette p;
    p.setColor(QPalette::Window, s.window);
    p.setColor(QPalette::WindowText, s.text);
    p.setColor(QPalette::Base, s.base);
    p.setColor(QPalette::AlternateBase, s.alternate);
    p.setColor(QPalette::ToolTipBase, s.base);
    p.setColor(QPalette::ToolTipText, s.text);
    // Light text (lightness above 128) gets lighter(60), which darkens it to about 60% of its
    // value; dark text gets lighter(180). The dark scheme's text at 230 becomes roughly 138.
    p.setColor(QPalette::PlaceholderText, s.text.lighter(s.text.lightness() > 128 ? 60 : 180));
    p.setColor(QPalette::Text, s.text);
    p.setColor(QPalette::Button, s.button);
    p.setColor(QPalette::ButtonText, s.text);
    p.setColor(QPalette::BrightText, Qt::red);
    p.setColor(QPalette::Highlight, s.highlight);
    p.setColor(QPalette::HighlightedText, s.highlightedText);
    p.setColor(QPalette::Link, s.link);
    // The bevel shades come from the button colour, so no scheme needs entries of its own for
    // them.
    p.setColor(QPalette::Light, s.button.lighter(150));
    p.setColor(QPalette::Midlight, s.button.lighter(120));
    p.setColor(QPalette::Mid, s.button.darker(130));
    p.setColor(QPalette::Dark, s.button.darker(170));
    p.setColor(QPalette::Shadow, Qt::black);
    // Disabled text stays readable on either background.
    const QColor disabled = s.text.lightness() > 128 ? s.text.darker(180) : s.text.lighter(300);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabled);
    return p;
}

}  // namespace

QPalette visualStylePalette(int style, const QPalette& desktop) {
    switch (style) {
        case 1:  // dark
            return fromScheme({QColor(45, 45, 48), QColor(30, 30, 30), QColor(40, 40, 44),
                               QColor(230, 230, 230), QColor(58, 58, 62), QColor(0, 122, 204),
                               Qt::white, QColor(86, 156, 214)});
        case 2:  // aqua
            return fromScheme({QColor(226, 240, 246), Qt::white, QColor(238, 247, 251),
                               QColor(20, 30, 40), QColor(214, 234, 243), QColor(0, 150, 190),
                               Qt::white, QColor(0, 110, 160)});
        case 3:  // silver
            return fromScheme({QColor(232, 232, 236), QColor(250, 250, 252), QColor(240, 240, 243),
                               QColor(25, 25, 30), QColor(220, 220, 226), QColor(110, 120, 140),
                               Qt::white, QColor(60, 80, 140)});
        default:
            return desktop;
    }
}

void applyVisualStyle(int style) {
    // Captured on the first call, before this function has changed anything, so later calls with
    // style 0 can return to the desktop's palette and style.
    static const QPalette desktop = QApplication::palette();
    static const QString desktopStyle = QApplication::style()->name();
    // Palettes of our own need a style that honours every role.
    if (style > 0 && style < VISUAL_STYLE_COUNT) {
        // compare returns non-zero when the names differ, so Fusion is created only when another
        // style is active.
        if (QApplication::style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive))
            QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    } else if (QApplication::style()->name() != desktopStyle) {
        // Style 0 or any out-of-range number puts the desktop's style back if it was replaced.
        QApplication::setStyle(QStyleFactory::create(desktopStyle));
    }
    // Styles 1 to 3 get their scheme; anything else, for example 7 or -1, gets the saved desktop
    // palette, just like style 0.
    QApplication::setPalette(visualStylePalette(style, desktop));
}

}  // namespace zw::frame
