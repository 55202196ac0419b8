/*
 * Shows the engine's output as one read-only plain-text tab per pane of an EngineOutputPanes. The
 * "*" tab is last and selected. setTabs and setTabsSource replace the panes and rebuild the
 * widgets. appendText stores a text in the panes model first and then brings the matching editor
 * up to date, either by appending only the new tail or by resetting the whole text. onUpdate
 * refreshes the tabs on engine changes and writes each main-line hint to "*" as depth, score and
 * moves.
 */
#include "zw/views/engine_output_view.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cstdio>

#include "zw/views/stats_model.h"
#include "zw/views/view_style.h"
#include "zw/views/view_text.h"

namespace zw {

CEngineOutputView::CEngineOutputView(QWidget* parent) : QWidget(parent) {
    setWindowTitle(tr("Engine info"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tabs_ = new QTabWidget(this);
    tabs_->setDocumentMode(true);
    layout->addWidget(tabs_);
    // The panes start with only "*", so this builds a single tab.
    rebuildTabs();
}

void CEngineOutputView::rebuildTabs() {
    tabs_->clear();
    // QTabWidget::clear removes the pages without deleting them, so the old editors are deleted
    // here.
    for (QPlainTextEdit* e : edits_) e->deleteLater();
    edits_.clear();
    for (const std::string& name : panes_.names()) {
        auto* edit = new QPlainTextEdit(tabs_);
        edit->setReadOnly(true);
        edit->setFont(views::fixedFont());
        edit->setLineWrapMode(QPlainTextEdit::NoWrap);
        tabs_->addTab(edit, QString::fromStdString(name));
        edits_.push_back(edit);
    }
    // Only the catch-all pane: no tab bar to take room. "*" gets the lines.
    tabs_->tabBar()->setVisible(edits_.size() > 1);
    tabs_->setCurrentIndex(tabs_->count() - 1);
}

void CEngineOutputView::setTabs(const std::string& tabsText) {
    // Kept so that onUpdate rebuilds only when the engine's answer changes.
    tabsText_ = tabsText;
    panes_.setTabs(tabsText);
    rebuildTabs();
}

void CEngineOutputView::setTabsSource(std::function<std::string()> source) {
    tabsSource_ = std::move(source);
    // Rebuilds at once when a source is given; an empty function only clears the source.
    if (tabsSource_) setTabs(tabsSource_());
}

QString CEngineOutputView::text() const {
    // edits_ is never empty and its last editor is the "*" pane.
    return edits_.back()->toPlainText();
}

QString CEngineOutputView::text(const QString& pane) const {
    for (std::size_t i = 0; i < edits_.size(); ++i)
        if (QString::fromStdString(panes_.names()[i]) == pane) return edits_[i]->toPlainText();
    return {};
}

void CEngineOutputView::appendText(const std::string& text) {
    const std::size_t pane = panes_.route(text, nullptr);
    // Measured on the pane append will use, before appending, so that substr(before) below is
    // exactly the new text.
    const auto before = panes_.text(pane).size();
    const auto added = panes_.append(text);
    QPlainTextEdit* edit = edits_[added.pane];
    if (added.kept) {
        // Only what is new, so a long output is not redrawn on every line.
        QTextCursor c(edit->document());
        c.movePosition(QTextCursor::End);
        c.insertText(QString::fromStdString(panes_.text(added.pane).substr(before)));
    } else {
        edit->setPlainText(QString::fromStdString(panes_.text(added.pane)));
    }
    // Keeps the newest output in view.
    edit->verticalScrollBar()->setValue(edit->verticalScrollBar()->maximum());
}

void CEngineOutputView::onUpdate(View*, int code, const Hint* hint) {
    if (code == VIEW_ENGINE_CHANGED || code == VIEW_ENGINE_FEATURES || code == VIEW_ENGINE_NAME) {
        if (tabsSource_) {
            std::string tabs = tabsSource_();
            if (tabs != tabsText_) setTabs(tabs);
        }
        return;
    }
    if (code != VIEW_MAIN_LINE) return;
    // Hints of any other type are ignored.
    const auto* h = dynamic_cast<const HintMainVar*>(hint);
    if (!h) return;
    char head[64];
    // Depth right-aligned in 3 columns and score in 7: depth 12 with +0.35 gives " 12   +0.35  ".
    std::snprintf(head, sizeof head, "%3d %7s  ", h->line.depth,
                  views::scoreText(h->line.score).c_str());
    // Main lines never go to a named pane, whatever their first move reads like.
    appendText(std::string(views::EngineOutputPanes::kCatchAll) + ":" + head +
               views::lineText(h->line));
}

}  // namespace zw
