#pragma once
// The engine's lines as they arrive: the best line per first move on top, every
// line in arrival order below, and the move being searched.
#include <QWidget>

#include "zw/controller/controller_links.h"
#include "zw/views/stats_model.h"

class QTreeWidget;
class QLabel;

namespace zw {

class CStatsView : public QWidget, public View {
    Q_OBJECT

  public:
    explicit CStatsView(QWidget* parent = nullptr);

    void onUpdate(View* sender, int code, const Hint* hint) override;
    void setLineCount(int lines) { model_.setLineCount(lines); }
    const views::StatsModel& model() const { return model_; }
    QTreeWidget* linesList() const { return lines_; }
    QTreeWidget* historyList() const { return history_; }
    QString status() const;

  private:
    void showLines();

    views::StatsModel model_;
    QTreeWidget* lines_;
    QTreeWidget* history_;
    QLabel* status_;
};

}  // namespace zw
