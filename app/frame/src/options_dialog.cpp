/*
 * Assembles the options dialog: a list of page titles drives a stack of scrolled pages, and
 * addPage fills both in the same order, so a list row is also a stack index and an index into
 * pages_. The built-in General, Engine and Views pages come first, then the added pages, then
 * Directories and Background. OK calls every page's apply in that order before the dialog closes,
 * while Cancel closes without applying anything.
 */
#include "options_dialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "main_frame.h"

namespace zw::frame {

OptionsDialog::OptionsDialog(const FrameContext& ctx, BackgroundArea* area,
                             const QString& layoutDir,
                             const std::vector<std::pair<QString, OptionsPageFactory>>& extraPages,
                             QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("OptionsDialog"));
    setWindowTitle(tr("Options"));
    auto* top = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("OptionsPages"));
    list_->setMaximumWidth(170);
    stack_ = new QStackedWidget(this);
    body->addWidget(list_);
    body->addWidget(stack_, 1);
    top->addLayout(body, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Applying before accept means that when exec returns Accepted, the caller finds the values
    // already written.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        applyAll();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    top->addWidget(buttons);
    // Row-to-index forwarding works only because addPage appends to the list and the stack
    // together.
    connect(list_, &QListWidget::currentRowChanged, stack_, &QStackedWidget::setCurrentIndex);

    addPage(tr("General"), makeGeneralPage(ctx, this));
    addPage(tr("Engine"), makeEnginePage(ctx, this));
    addPage(tr("Views"), makeViewsPage(ctx, this));
    for (const auto& [title, factory] : extraPages)
        if (OptionsPage* p = factory ? factory(ctx, this) : nullptr) addPage(title, p);
    addPage(tr("Directories"), makeDirectoriesPage(ctx, this));
    addPage(tr("Background"), makeBackgroundPage(area, layoutDir, this));
    // Selecting row 0 shows the General page through the forwarding connection above.
    list_->setCurrentRow(0);
    resize(640, 520);
}

void OptionsDialog::addPage(const QString& title, OptionsPage* page) {
    // The object name is the title plus "Page", for example "GeneralPage", so it follows whatever
    // text tr returned.
    page->setObjectName(title + QStringLiteral("Page"));
    // Long pages scroll rather than stretch the dialog past the screen.
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // setWidget reparents the page into the scroll area, which the dialog owns.
    scroll->setWidget(page);
    stack_->addWidget(scroll);
    list_->addItem(title);
    pages_.emplace_back(title, page);
}

void OptionsDialog::showPage(const QString& title) {
    for (std::size_t i = 0; i < pages_.size(); ++i)
        if (pages_[i].first == title) list_->setCurrentRow(static_cast<int>(i));
}

QString OptionsDialog::currentPage() const {
    const int row = list_->currentRow();
    // currentRow is -1 when nothing is selected, which gives an empty title here.
    return row >= 0 && row < static_cast<int>(pages_.size()) ? pages_[row].first : QString();
}

OptionsPage* OptionsDialog::page(const QString& title) const {
    // Returns the first page with that title, unlike showPage, which ends on the last one.
    for (const auto& [t, p] : pages_)
        if (t == title) return p;
    return nullptr;
}

void OptionsDialog::applyAll() {
    // Pages apply in list order, so where two pages write the same value, the later page's value
    // remains.
    for (const auto& [title, page] : pages_) page->apply();
}

}  // namespace zw::frame
