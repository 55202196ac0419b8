/*
 * Draws the game's main-line engine scores as a line or bar chart over a scrolling window of
 * plies, with move ticks, range labels, the players' names and a dashed marker at the current
 * move. Each refresh reads the game into data_, scrolls its window to fit the widget and schedules
 * a repaint. paintEvent and plyAt share one column layout, so a pixel maps back to the ply drawn
 * there. Tooltips and double clicks use that mapping to show a ply's move and score, or to send
 * the controller to that ply.
 */
#include "zw/views/histo_view.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include "zw/controller/game_controller.h"
#include "zw/views/view_text.h"

namespace zw {

CHistoView::CHistoView(GameController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
    setMinimumSize(120, 60);
    setAutoFillBackground(true);
    refresh();
}

int CHistoView::fit() const {
    // Plies that fit across the widget, with taller widgets getting wider columns. At 600x84
    // pixels, 84/42+1 is 3, which gives 200 plies; the result is never below 4.
    return std::max(4, width() / (height() / 42 + 1));
}

void CHistoView::refresh() {
    data_.read(controller_.game());
    data_.scroll(fit());
    update();
}

void CHistoView::onUpdate(View*, int code, const Hint*) {
    switch (code) {
        case VIEW_MOVE:
        case VIEW_BACK:
        case VIEW_NAVIGATED:
        case VIEW_NEW_GAME:
        case VIEW_DETAILS:
        case VIEW_SETTINGS:
            refresh();
            break;
        default:
            break;
    }
}

void CHistoView::resizeEvent(QResizeEvent*) {
    refresh();
}

void CHistoView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().base());
    const int n = fit();
    // Two spare columns sit on each side. Column i is centred at (i+2)*dx, the layout that plyAt
    // inverts.
    const double dx = static_cast<double>(width()) / (n + 4);
    const double mid = height() / 2.0;
    // Maps range() to half the height less a 12-pixel margin, so a score at the clamp limit stops
    // just inside the edge.
    const double scale = (height() / 2.0 - 12) / data_.range();
    const QColor grey(128, 128, 128);
    p.setPen(grey);
    p.drawLine(QPointF(0, mid), QPointF(width(), mid));
    const int first = data_.firstPly();
    for (int i = 0; i <= n; ++i) {
        const int ply = first + i;
        const double x = (i + 2) * dx;
        // Ply 20 gets a long tick labelled 11, the move it starts. Other even plies, White's
        // moves, get a short tick.
        if (ply % 10 == 0) {
            p.drawLine(QPointF(x, mid - 5), QPointF(x, mid + 5));
            p.drawText(QPointF(x + 2, mid + 16), QString::number(ply / 2 + 1));
        } else if (ply % 2 == 0) {
            p.drawLine(QPointF(x, mid - 2), QPointF(x, mid + 2));
        }
    }
    // The range is held in hundredths of a pawn and is labelled in pawns at the top and bottom.
    const double r = data_.range() / 100.0;
    p.drawText(QPointF(2, 12), QString::asprintf("%01.1f", r));
    p.drawText(QPointF(2, height() - 3), QString::asprintf("-%01.1f", r));

    const QColor pen = data_.range() == views::kNarrowRange ? QColor(0, 127, 0) : QColor(200, 0, 0);
    QPainterPath path;
    bool open = false;
    int gap = 0;
    for (int i = 0; i < n; ++i) {
        const auto s = data_.drawn(first + i);
        const double x = (i + 2) * dx;
        if (!s) {
            // Up to six missing scores in a row are bridged by the line; a longer gap starts a new
            // subpath at the next score.
            if (++gap > 6) open = false;
            continue;
        }
        gap = 0;
        // Positive values rise above the middle line.
        const double y = mid - *s * scale;
        if (bars_) {
            p.fillRect(QRectF(x - dx * 0.4, std::min(y, mid), dx * 0.8, std::abs(y - mid)), pen);
        } else if (!open) {
            path.moveTo(x, y);
            open = true;
        } else {
            path.lineTo(x, y);
        }
    }
    if (!bars_) {
        p.setPen(QPen(pen, 2));
        p.drawPath(path);
    }
    std::string white, black;
    controller_.game()->get_White(&white);
    controller_.game()->get_Black(&black);
    p.setPen(palette().text().color());
    p.drawText(QRectF(0, 2, width() - 4, 16), Qt::AlignRight,
               QString("White: %1   Black: %2")
                   .arg(QString::fromStdString(white), QString::fromStdString(black)));
    const int cur = data_.currentPly();
    // The marker is drawn only when the current ply lies inside the visible window.
    if (cur >= first && cur < first + n) {
        p.setPen(QPen(palette().highlight().color(), 1, Qt::DashLine));
        const double x = (cur - first + 2) * dx;
        p.drawLine(QPointF(x, 0), QPointF(x, height()));
    }
}

int CHistoView::plyAt(double x) const {
    const double dx = static_cast<double>(width()) / (fit() + 4);
    // Inverts the paint layout, rounding to the nearest column: with dx 10 and x 47, 4.7+0.5
    // truncates to 5, less the 2 margin columns, giving firstPly()+3. A position outside the read
    // points gives -1.
    const int ply = data_.firstPly() + static_cast<int>(x / dx + 0.5) - 2;
    return ply >= 0 && ply < static_cast<int>(data_.points().size()) ? ply : -1;
}

QString CHistoView::plyText(int ply) const {
    if (ply < 0 || ply >= static_cast<int>(data_.points().size())) return {};
    const std::int32_t entry = data_.points()[static_cast<std::size_t>(ply)].entry;
    IPartitur4* game = controller_.game();
    std::int32_t m = 0, number = 0;
    // An unknown ply or an unreadable entry gives empty text, which event() treats as a reason to
    // hide the tooltip. Odd ply numbers are Black's and are written with three dots.
    if (game->Moves(entry, &m) != S_OK || game->PlyNumber(entry, &number) != S_OK) return {};
    const auto& score = data_.points()[static_cast<std::size_t>(ply)].score;
    return QString("%1%2 %3  %4")
        .arg(number / 2 + 1)
        .arg(number % 2 ? "..." : ".")
        .arg(QString::fromStdString(views::sanOfPacked(m)))
        .arg(score ? QString::fromStdString(views::scoreText(*score)) : QString());
}

bool CHistoView::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString text = plyText(plyAt(help->pos().x()));
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, this);
        // The tooltip is fully handled here and is not passed on to QWidget.
        return true;
    }
    return QWidget::event(event);
}

void CHistoView::mouseDoubleClickEvent(QMouseEvent* event) {
    const int ply = plyAt(event->position().x());
    if (ply >= 0) controller_.goToMove(data_.points()[static_cast<std::size_t>(ply)].entry);
}

}  // namespace zw
