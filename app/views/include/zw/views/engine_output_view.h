#pragma once
// The engine's output as plain text in the fixed font: a tab per pane the
// engine names, and "*" for the rest and for the main lines.
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "zw/controller/controller_links.h"
#include "zw/views/engine_output.h"

class QPlainTextEdit;
class QTabWidget;

namespace zw {

class CEngineOutputView : public QWidget, public View {
    Q_OBJECT

  public:
    explicit CEngineOutputView(QWidget* parent = nullptr);

    void onUpdate(View* sender, int code, const Hint* hint) override;
    // The engine's "EngineInfoTabs"; the panes start empty.
    void setTabs(const std::string& tabsText);
    // Asked for the engine's tabs whenever the engine changes; the panes are
    // rebuilt only when the answer differs.
    void setTabsSource(std::function<std::string()> source);
    // Text the engine writes itself (the frame's engine text).
    void appendText(const std::string& text);
    // The "*" pane, or the pane of that name (empty when there is none).
    QString text() const;
    QString text(const QString& pane) const;
    QTabWidget* tabs() const { return tabs_; }

  private:
    void rebuildTabs();

    views::EngineOutputPanes panes_;
    std::string tabsText_;
    std::function<std::string()> tabsSource_;
    QTabWidget* tabs_;
    std::vector<QPlainTextEdit*> edits_;
};

}  // namespace zw
