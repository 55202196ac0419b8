/*
 * Shows the statistics model as two lists in a vertical splitter, with the best line per first
 * move above, the history of main lines below, and a status label under both. Notifications drive
 * it: a new game clears everything, and a search start clears the lines. Each main-line hint goes
 * into the model and is mirrored in both lists, and a next-move hint sets the status.
 */
#include "zw/views/stats_view.h"

#include <QHeaderView>
#include <QLabel>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cstdio>

#include "zw/chess/notation.h"
#include "zw/views/view_style.h"
#include "zw/views/view_text.h"

namespace zw {

namespace {

QTreeWidget* makeList(QWidget* parent) {
    auto* list = new QTreeWidget(parent);
    list->setColumnCount(4);
    list->setHeaderLabels({"Time", "Score", "D", "Variation"});
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    const QFontMetrics fm(list->font());
    // Widths come from sample texts measured in the list's font, so the columns follow the font
    // size.
    list->setColumnWidth(0, fm.horizontalAdvance("00:00:00.000  "));
    list->setColumnWidth(1, fm.horizontalAdvance("-99.99  "));
    list->setColumnWidth(2, fm.horizontalAdvance("9999"));
    return list;
}

QStringList rowTexts(const views::StatsRow& r) {
    return {QString::fromStdString(r.time), QString::fromStdString(r.score),
            QString::number(r.depth), QString::fromStdString(r.line)};
}

}  // namespace

CStatsView::CStatsView(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* split = new QSplitter(Qt::Vertical, this);
    lines_ = makeList(split);
    history_ = makeList(split);
    // The history pane, second in the splitter, gets the larger share on resize.
    split->setStretchFactor(1, 2);
    status_ = new QLabel(this);
    layout->addWidget(split);
    layout->addWidget(status_);
}

QString CStatsView::status() const {
    return status_->text();
}

void CStatsView::showLines() {
    lines_->clear();
    // Rebuilt from scratch each time, because add may reorder or replace any line.
    for (const auto& r : model_.lines()) new QTreeWidgetItem(lines_, rowTexts(r));
}

void CStatsView::onUpdate(View*, int code, const Hint* hint) {
    // Read once, so the model stamps the row with the time of this notification.
    const auto now = std::chrono::steady_clock::now();
    switch (code) {
        case VIEW_NEW_GAME:
            model_.clear();
            lines_->clear();
            history_->clear();
            status_->clear();
            break;
        case VIEW_SEARCH_STARTED:
            model_.searchStarted(now);
            lines_->clear();
            break;
        case VIEW_MAIN_LINE:
            // A hint of any other type is ignored.
            if (const auto* h = dynamic_cast<const HintMainVar*>(hint)) {
                model_.add(*h, now);
                history_->addTopLevelItem(new QTreeWidgetItem(rowTexts(model_.history().back())));
                // Trimmed the same way as the model's history, so both hold the same rows.
                while (history_->topLevelItemCount() >
                       static_cast<int>(views::StatsModel::kHistoryRows))
                    delete history_->takeTopLevelItem(0);
                history_->scrollToBottom();
                showLines();
            }
            break;
        case VIEW_NEXT_MOVE:
            if (const auto* h = dynamic_cast<const HintNextMove*>(hint)) {
                const QString move = QString::fromStdString(chess::moveToSan(h->move));
                // With root moves known, the status reads like "Move: e4  (3/20)  depth=12" when
                // 17 of 20 root moves are left. Otherwise it shows the moves left padded to width
                // 3 and the depth padded to width 2.
                status_->setText(h->rootMoves > 0 ? QString("Move: %1  (%2/%3)  depth=%4")
                                                        .arg(move)
                                                        .arg(h->rootMoves - h->movesToGo)
                                                        .arg(h->rootMoves)
                                                        .arg(h->depth)
                                                  : QString("Left: %1  on depth: %2. Move: %3")
                                                        .arg(h->movesToGo, 3)
                                                        .arg(h->depth, 2)
                                                        .arg(move));
            }
            break;
        default:
            break;
    }
}

}  // namespace zw
