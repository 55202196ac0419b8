#pragma once
// The moves list of a game window: the game as formatted text; a click on a
// move goes there. A move added at the end is appended, not rebuilt.
#include <QTextEdit>
#include <vector>

#include "zw/controller/controller_links.h"
#include "zw/views/moves_text.h"

namespace zw {
class GameController;
}

namespace zw {

class CMovesView : public QTextEdit, public View {
    Q_OBJECT

  public:
    explicit CMovesView(GameController& controller, QWidget* parent = nullptr);

    void onUpdate(View* sender, int code, const Hint* hint) override;
    void setOptions(const views::MovesOptions& options);
    void rebuild();
    // The entry whose text holds the character at `position`; -1 none.
    std::int32_t entryAt(int position) const;
    // The text span of an entry: first character and length (0 when not listed).
    std::pair<int, int> entrySpan(std::int32_t entry) const;
    std::int32_t highlighted() const { return current_; }
    // Evaluation symbol 1..19 of the menu on the current move; 0 clears the
    // move judgements, -1 the position judgements.
    bool setSymbol(int symbol);
    // Replaces the current move's annotation; false without a current move.
    bool annotateCurrent(const std::string& text);

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    void writeRuns(const std::vector<views::TextRun>& runs);
    void rewriteEntry(std::int32_t entry);
    void highlight();
    void navigateTo(std::int32_t entry);

    GameController& controller_;
    views::MovesOptions options_;
    struct Span {
        int start = -1;
        int length = 0;
    };
    std::vector<Span> spans_;  // per entry
    int tailStart_ = 0;        // where the result line begins
    std::int32_t current_ = -1;
    bool navigating_ = false;
};

}  // namespace zw
