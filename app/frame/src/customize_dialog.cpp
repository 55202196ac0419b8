/*
 * Lets the user edit toolbars and the Tools menu on copies that the caller reads back through
 * bars(), visible() and tools(). bars_ and visible_ are parallel vectors, one visibility flag per
 * bar, and every method that adds or removes a bar changes both. The list widgets only mirror the
 * vectors. Each change edits a vector first, then calls a fill method that rebuilds the matching
 * list, then restores the selection. The bar list's selection decides which bar the command
 * buttons act on, and the tool list's selection decides which entry the three line edits write
 * back to.
 */
#include "customize_dialog.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace zw::frame {
namespace {

// The most user tools addTool accepts; the New button does nothing once the list holds this many.
constexpr std::size_t MAX_TOOLS = 10;

// Drops every '&' so a mnemonic text reads plainly: "&New Game..." becomes "New Game...", and a
// doubled "&&" disappears entirely.
QString plain(QString text) {
    return text.remove(QLatin1Char('&'));
}

}  // namespace

CustomizeDialog::CustomizeDialog(std::vector<shell::ToolbarDefinition> bars,
                                 std::vector<bool> visible, std::vector<CommandInfo> commands,
                                 std::vector<UserTool> tools,
                                 std::vector<shell::ToolbarDefinition> defaults, QWidget* parent)
    : QDialog(parent),
      bars_(std::move(bars)),
      visible_(std::move(visible)),
      commands_(std::move(commands)),
      tools_(std::move(tools)),
      defaults_(std::move(defaults)) {
    setObjectName(QStringLiteral("CustomizeDialog"));
    setWindowTitle(tr("Customize"));
    // Brings visible_ to the length of bars_, filling any missing flags with true and dropping
    // extra ones. fillBars reads visible_[i] for each bar, so the two lengths must match.
    visible_.resize(bars_.size(), true);
    auto* top = new QVBoxLayout(this);
    auto* tabs = new QTabWidget(this);
    top->addWidget(tabs, 1);

    // Toolbars: the bars, every command, and the selected bar's commands.
    auto* barsTab = new QWidget(tabs);
    auto* grid = new QGridLayout(barsTab);
    grid->addWidget(new QLabel(tr("Toolbars:"), barsTab), 0, 0);
    grid->addWidget(new QLabel(tr("Commands:"), barsTab), 0, 1);
    grid->addWidget(new QLabel(tr("On the toolbar:"), barsTab), 0, 3);
    barList_ = new QListWidget(barsTab);
    barList_->setObjectName(QStringLiteral("Bars"));
    commandList_ = new QListWidget(barsTab);
    commandList_->setObjectName(QStringLiteral("Commands"));
    barCommands_ = new QListWidget(barsTab);
    barCommands_->setObjectName(QStringLiteral("BarCommands"));
    grid->addWidget(barList_, 1, 0);
    grid->addWidget(commandList_, 1, 1);
    grid->addWidget(barCommands_, 1, 3);
    auto* barButtons = new QHBoxLayout;
    // Builds a push button, connects its click to the given slot, places it in the given layout
    // and returns it.
    auto button = [this](const QString& text, QBoxLayout* into, auto slot) {
        auto* b = new QPushButton(text, this);
        connect(b, &QPushButton::clicked, this, slot);
        into->addWidget(b);
        return b;
    };
    button(tr("&New..."), barButtons, [this] {
        bool ok = false;
        const QString name =
            QInputDialog::getText(this, tr("New toolbar"), tr("Name:"), QLineEdit::Normal,
                                  tr("Toolbar %1").arg(bars_.size() - 4), &ok);
        // When the user cancels, nothing changes. An accepted name that cleans to empty is refused
        // by addUserBar.
        if (ok) addUserBar(name);
    });
    button(tr("Re&name..."), barButtons, [this] {
        const int row = selectedBar();
        if (row < 0) return;
        bool ok = false;
        const QString name =
            QInputDialog::getText(this, tr("Rename toolbar"), tr("Name:"), QLineEdit::Normal,
                                  QString::fromStdString(bars_[row].name), &ok);
        if (ok) renameBar(row, name);
    });
    button(tr("&Delete"), barButtons, [this] { deleteBar(selectedBar()); });
    button(tr("&Reset"), barButtons, [this] { resetBar(selectedBar()); });
    grid->addLayout(barButtons, 2, 0);
    auto* moves = new QVBoxLayout;
    moves->addStretch();
    button(tr("&Add >"), moves, [this] {
        // The Commands list keeps each command's id in Qt::UserRole, so the id is added and not
        // the shown text.
        if (QListWidgetItem* item = commandList_->currentItem())
            addCommand(item->data(Qt::UserRole).toInt());
    });
    button(tr("< Re&move"), moves, [this] { removeCommand(barCommands_->currentRow()); });
    // Id 0 stands for a separator in a bar's command list, and commandText shows it as a dashed
    // line.
    button(tr("&Separator"), moves, [this] { addCommand(0); });
    button(tr("&Up"), moves, [this] { moveCommand(barCommands_->currentRow(), -1); });
    button(tr("Do&wn"), moves, [this] { moveCommand(barCommands_->currentRow(), 1); });
    moves->addStretch();
    grid->addLayout(moves, 1, 2);
    grid->setColumnStretch(0, 2);
    grid->setColumnStretch(1, 3);
    grid->setColumnStretch(3, 3);
    tabs->addTab(barsTab, tr("Toolbars"));

    for (const CommandInfo& c : commands_) {
        auto* item = new QListWidgetItem(c.icon, plain(c.text), commandList_);
        item->setData(Qt::UserRole, c.id);
    }
    // Changing the selected bar rebuilds the right-hand list. fillBars blocks this signal while it
    // rebuilds, so fillBarCommands runs there only when a caller selects a row afterwards.
    connect(barList_, &QListWidget::currentRowChanged, this, [this] { fillBarCommands(); });
    // Keeps visible_ in step with the checkboxes. The range check skips items that have no flag.
    connect(barList_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        const int row = barList_->row(item);
        if (row >= 0 && row < static_cast<int>(visible_.size()))
            visible_[row] = item->checkState() == Qt::Checked;
    });

    // Tools: programs started from the Tools menu, never through a shell.
    auto* toolsTab = new QWidget(tabs);
    auto* toolsLayout = new QHBoxLayout(toolsTab);
    toolList_ = new QListWidget(toolsTab);
    toolList_->setObjectName(QStringLiteral("Tools"));
    toolsLayout->addWidget(toolList_, 1);
    auto* form = new QFormLayout;
    toolName_ = new QLineEdit(toolsTab);
    toolCommand_ = new QLineEdit(toolsTab);
    toolArguments_ = new QLineEdit(toolsTab);
    form->addRow(tr("Menu text:"), toolName_);
    auto* commandRow = new QHBoxLayout;
    commandRow->addWidget(toolCommand_, 1);
    auto* browse = new QPushButton(tr("..."), toolsTab);
    browse->setMaximumWidth(32);
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString f = QFileDialog::getOpenFileName(this, tr("Program"), toolCommand_->text());
        if (!f.isEmpty()) toolCommand_->setText(f);
    });
    commandRow->addWidget(browse);
    form->addRow(tr("Command:"), commandRow);
    form->addRow(tr("Arguments:"), toolArguments_);
    auto* toolButtons = new QHBoxLayout;
    // When addTool refuses because the list is full, the last existing tool is selected instead of
    // a new one.
    button(tr("&New"), toolButtons, [this] {
        addTool({tr("New tool"), QString(), QString()});
        toolList_->setCurrentRow(toolList_->count() - 1);
    });
    button(tr("&Delete"), toolButtons, [this] {
        const int row = toolList_->currentRow();
        if (row < 0 || row >= static_cast<int>(tools_.size())) return;
        tools_.erase(tools_.begin() + row);
        fillTools();
    });
    form->addRow(toolButtons);
    toolsLayout->addLayout(form, 2);
    // Loads the selected tool into the editors, or clears them when no valid row is selected.
    // setText does not emit textEdited, so this does not write back into tools_.
    connect(toolList_, &QListWidget::currentRowChanged, this, [this](int row) {
        const bool valid = row >= 0 && row < static_cast<int>(tools_.size());
        toolName_->setText(valid ? tools_[row].name : QString());
        toolCommand_->setText(valid ? tools_[row].command : QString());
        toolArguments_->setText(valid ? tools_[row].arguments : QString());
    });
    // Any edit in any of the three fields rewrites the whole entry from all three fields, and also
    // refreshes the list text when the name changed.
    auto edited = [this] {
        const int row = toolList_->currentRow();
        if (row < 0 || row >= static_cast<int>(tools_.size())) return;
        tools_[row] = {toolName_->text(), toolCommand_->text(), toolArguments_->text()};
        if (QListWidgetItem* item = toolList_->item(row)) item->setText(plain(tools_[row].name));
    };
    for (QLineEdit* e : {toolName_, toolCommand_, toolArguments_})
        connect(e, &QLineEdit::textEdited, this, edited);
    tabs->addTab(toolsTab, tr("Tools"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    top->addWidget(buttons);
    // The lists are filled before a bar is selected. Setting row 0 afterwards fires
    // currentRowChanged, which fills the bar's command list.
    fillBars();
    fillTools();
    barList_->setCurrentRow(0);
    resize(760, 480);
}

// An id not found among the known commands shows as "(command N)" so it can still be seen and
// removed.
QString CustomizeDialog::commandText(int id) const {
    if (id == 0) return tr("---- separator ----");
    for (const CommandInfo& c : commands_)
        if (c.id == id) return plain(c.text);
    return tr("(command %1)").arg(id);
}

// Returns -1 when nothing is selected or the row lies outside bars_, which is how every bar action
// recognises "no bar".
int CustomizeDialog::selectedBar() const {
    const int row = barList_->currentRow();
    return row >= 0 && row < static_cast<int>(bars_.size()) ? row : -1;
}

void CustomizeDialog::fillBars() {
    // Blocking the signals stops clear, setCheckState and setCurrentRow from running the
    // row-change and check handlers while the list is half built.
    const QSignalBlocker block(barList_);
    const int keep = barList_->currentRow();
    barList_->clear();
    for (std::size_t i = 0; i < bars_.size(); ++i) {
        auto* item = new QListWidgetItem(QString::fromStdString(bars_[i].name), barList_);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(visible_[i] ? Qt::Checked : Qt::Unchecked);
    }
    // Restores the previous row, limited to the last item. After deleting the sixth of six bars,
    // row 5 becomes row 4. Signals are still blocked here, so callers refresh the command list
    // themselves.
    barList_->setCurrentRow(std::min(keep, barList_->count() - 1));
}

void CustomizeDialog::fillBarCommands() {
    barCommands_->clear();
    const int row = selectedBar();
    // With no bar selected the list stays empty.
    if (row < 0) return;
    for (int id : bars_[row].commands) {
        auto* item = new QListWidgetItem(commandText(id), barCommands_);
        item->setData(Qt::UserRole, id);
    }
}

void CustomizeDialog::fillTools() {
    toolList_->clear();
    for (const UserTool& t : tools_) toolList_->addItem(plain(t.name));
}

void CustomizeDialog::selectBar(int row) {
    barList_->setCurrentRow(row);
}

bool CustomizeDialog::addUserBar(const QString& name) {
    // The new bar is refused when its name cleans to empty or when freeUserBarId has no id left,
    // which it reports as 0.
    const std::string clean = shell::cleanToolbarName(name.toStdString());
    const int id = shell::freeUserBarId(bars_);
    if (clean.empty() || id == 0) return false;
    bars_.push_back({id, clean, {}});
    visible_.push_back(true);
    fillBars();
    // This selection is made outside fillBars' signal block, so the new bar's empty command list
    // is shown.
    barList_->setCurrentRow(static_cast<int>(bars_.size()) - 1);
    return true;
}

bool CustomizeDialog::renameBar(int row, const QString& name) {
    // Rows outside the range, built-in bars and names that clean to empty are all rejected.
    const std::string clean = shell::cleanToolbarName(name.toStdString());
    // Standard bars keep their names: other programs' layouts look for them.
    if (row < 0 || row >= static_cast<int>(bars_.size()) || !bars_[row].isUserBar() ||
        clean.empty())
        return false;
    bars_[row].name = clean;
    fillBars();
    return true;
}

bool CustomizeDialog::deleteBar(int row) {
    // Only user bars can be deleted. Erasing from both vectors at the same row keeps each flag
    // paired with its bar.
    if (row < 0 || row >= static_cast<int>(bars_.size()) || !bars_[row].isUserBar()) return false;
    bars_.erase(bars_.begin() + row);
    visible_.erase(visible_.begin() + row);
    fillBars();
    // fillBars changed the selection with signals blocked, so the command list has to be refreshed
    // here.
    fillBarCommands();
    return true;
}

void CustomizeDialog::resetBar(int row) {
    if (row < 0 || row >= static_cast<int>(bars_.size())) return;
    for (const auto& d : defaults_)
        if (d.controlId == bars_[row].controlId) bars_[row].commands = d.commands;
    // A user bar is always emptied, whatever the defaults hold.
    if (bars_[row].isUserBar()) bars_[row].commands.clear();
    fillBarCommands();
}

bool CustomizeDialog::addCommand(int id) {
    const int row = selectedBar();
    // Refused when no bar is selected or the bar already holds shell::MAX_BAR_COMMANDS entries.
    if (row < 0 || bars_[row].commands.size() >= shell::MAX_BAR_COMMANDS) return false;
    auto& list = bars_[row].commands;
    const int at = barCommands_->currentRow();
    // Inserts after the selected entry, or at the end when nothing is selected. With [a, b, c] and
    // row 0 selected, the id goes to index 1 and row 1 is selected afterwards.
    const auto pos = at < 0 ? list.end() : list.begin() + at + 1;
    const auto inserted = list.insert(pos, id);
    fillBarCommands();
    barCommands_->setCurrentRow(static_cast<int>(inserted - list.begin()));
    return true;
}

void CustomizeDialog::removeCommand(int position) {
    const int row = selectedBar();
    if (row < 0 || position < 0 || position >= static_cast<int>(bars_[row].commands.size())) return;
    bars_[row].commands.erase(bars_[row].commands.begin() + position);
    fillBarCommands();
    // Keeps a selection near the removed entry. Removing index 2 of three entries leaves two, and
    // row 1 is selected.
    barCommands_->setCurrentRow(std::min(position, barCommands_->count() - 1));
}

void CustomizeDialog::moveCommand(int position, int delta) {
    const int row = selectedBar();
    if (row < 0) return;
    auto& list = bars_[row].commands;
    const int to = position + delta;
    // Ignores a move past either end. Moving index 0 up, for example, gives to = -1 and does
    // nothing.
    if (position < 0 || to < 0 || position >= static_cast<int>(list.size()) ||
        to >= static_cast<int>(list.size()))
        return;
    // Swaps the entry with its neighbour, and the selection follows it to its new place.
    std::swap(list[position], list[to]);
    fillBarCommands();
    barCommands_->setCurrentRow(to);
}

bool CustomizeDialog::addTool(const UserTool& tool) {
    // Refuses once MAX_TOOLS entries exist; the caller sees false.
    if (tools_.size() >= MAX_TOOLS) return false;
    tools_.push_back(tool);
    fillTools();
    return true;
}

}  // namespace zw::frame
