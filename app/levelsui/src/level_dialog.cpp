/*
 * Shows the shipped and custom level files as one tree and lets the user pick one, or create,
 * rename, edit and delete custom entries. Each tree item carries its path, whether it is a folder,
 * whether it is custom, its path relative to its root and the level file's state in item data
 * roles, and every permission check reads those roles. fill rebuilds the whole tree from
 * scanLevelTree, so each change to the files is followed by fill and a fresh select of the
 * affected path. Renaming goes through the tree's in-place editor: the editor's itemChanged signal
 * drives onItemChanged, and filling_ keeps programmatic text changes from being taken as renames.
 */
#include "zw/levelsui/level_dialog.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "zw/levels/level_file.h"
#include "zw/levels/level_strings.h"
#include "zw/levelsui/level_wizard.h"

namespace zw::levels {

namespace fs = std::filesystem;

namespace {

// Roles start at Qt::UserRole so they stay clear of the roles Qt itself uses.
enum Role : int {
    PathRole = Qt::UserRole,
    FolderRole,
    CustomRole,
    RelativeRole,
    StateRole,
};

QString qs(const fs::path& p) {
    return QString::fromStdString(p.string());
}
fs::path pathOf(const QTreeWidgetItem* item) {
    return item ? fs::path(item->data(0, PathRole).toString().toStdString()) : fs::path();
}
bool isFolder(const QTreeWidgetItem* item) {
    return item && item->data(0, FolderRole).toBool();
}
bool isCustom(const QTreeWidgetItem* item) {
    return item && item->data(0, CustomRole).toBool();
}
LevelState stateOf(const QTreeWidgetItem* item) {
    // Folder items never get StateRole and the item is not null-checked, so callers rule out null
    // items and folders before asking for the state.
    return static_cast<LevelState>(item->data(0, StateRole).toInt());
}

// Depth-first search that compares lexically normalised paths, so a path written with "." parts
// still matches; the first match wins.
QTreeWidgetItem* findItem(QTreeWidgetItem* parent, const fs::path& path) {
    for (int i = 0; i < parent->childCount(); ++i) {
        QTreeWidgetItem* c = parent->child(i);
        if (pathOf(c).lexically_normal() == path.lexically_normal()) return c;
        if (QTreeWidgetItem* found = findItem(c, path)) return found;
    }
    return nullptr;
}

}  // namespace

LevelDialog::LevelDialog(fs::path levelRoot, fs::path customRoot, EngineFilter engine,
                         const fs::path& current, QWidget* parent)
    : QDialog(parent),
      levelRoot_(std::move(levelRoot)),
      customRoot_(std::move(customRoot)),
      engine_(std::move(engine)) {
    setWindowTitle(tr("Level"));
    // The default editor runs the wizard modally and changes the level only when the wizard is
    // accepted.
    editLevel = [](QWidget* parent, LEVEL& level) {
        LevelWizard wizard(level, parent);
        if (wizard.exec() != QDialog::Accepted) return false;
        level = wizard.level();
        return true;
    };

    auto* layout = new QHBoxLayout(this);
    tree_ = new QTreeWidget(this);
    tree_->setObjectName("tree");
    tree_->setHeaderHidden(true);
    // With no edit triggers, the in-place editor opens only through editItem, from renaming or
    // from a new level, never from clicks.
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    tree_->setMinimumWidth(280);
    layout->addWidget(tree_, 1);

    auto* side = new QVBoxLayout;
    auto* choiceRow = new QHBoxLayout;
    choiceRow->addWidget(new QLabel(tr("Choice:"), this));
    choice_ = new QLineEdit(this);
    choice_->setObjectName("choice");
    choice_->setReadOnly(true);
    choiceRow->addWidget(choice_);
    side->addLayout(choiceRow);
    description_ = new QPlainTextEdit(this);
    description_->setObjectName("description");
    description_->setReadOnly(true);
    side->addWidget(description_, 1);

    const auto button = [this, side](const QString& text, const char* name) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        // Without auto-default these buttons do not take over the Enter key from Ok when they have
        // focus.
        b->setAutoDefault(false);
        side->addWidget(b);
        return b;
    };
    new_ = button(tr("&New Level"), "newLevel");
    rename_ = button(tr("&Rename"), "rename");
    delete_ = button(tr("&Delete Level"), "deleteLevel");
    edit_ = button(tr("&Edit..."), "edit");
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    ok_->setObjectName("ok");
    side->addWidget(buttons);
    layout->addLayout(side);

    renameAction_ = new QAction(tr("&Rename"), this);
    renameAction_->setShortcut(Qt::Key_F2);
    // F2 works while the focus is anywhere inside the dialog.
    renameAction_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(renameAction_);

    connect(new_, &QPushButton::clicked, this, &LevelDialog::newLevel);
    connect(rename_, &QPushButton::clicked, this, &LevelDialog::renameSelected);
    connect(renameAction_, &QAction::triggered, this, &LevelDialog::renameSelected);
    connect(delete_, &QPushButton::clicked, this, &LevelDialog::deleteSelected);
    connect(edit_, &QPushButton::clicked, this, &LevelDialog::editSelected);
    connect(buttons, &QDialogButtonBox::accepted, this, &LevelDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &LevelDialog::reject);
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this] { onSelection(); });
    connect(tree_, &QTreeWidget::itemChanged, this, &LevelDialog::onItemChanged);
    connect(tree_, &QTreeWidget::customContextMenuRequested, this, &LevelDialog::showContextMenu);
    connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        // A double-click accepts only a level that Ok would accept, i.e. one not marked invalid.
        if (!isFolder(item) && ok_->isEnabled()) accept();
    });

    fill();
    // When the current path is not found, onSelection still runs so the buttons match the empty
    // selection.
    if (!select(current)) onSelection();
}

void LevelDialog::fill() {
    // filling_ makes onItemChanged ignore the itemChanged signals raised while items are built.
    filling_ = true;
    tree_->clear();
    // A generic lambda cannot name itself, so it is handed itself as self to recurse into child
    // nodes.
    const auto add = [this](auto& self, QTreeWidgetItem* parent,
                            const std::vector<LevelNode>& nodes) -> void {
        for (const auto& n : nodes) {
            auto* item = new QTreeWidgetItem(parent);
            item->setText(0, QString::fromStdString(n.name));
            item->setData(0, PathRole, qs(n.path));
            item->setData(0, FolderRole, n.folder);
            item->setData(0, CustomRole, n.custom);
            item->setData(0, RelativeRole, qs(n.relative));
            item->setIcon(
                0, style()->standardIcon(n.folder ? QStyle::SP_DirIcon : QStyle::SP_FileIcon));
            if (n.custom) {
                // The user's own entries stand apart from the shipped ones.
                QFont font = item->font(0);
                font.setItalic(true);
                item->setFont(0, font);
                item->setToolTip(0, tr("Custom: %1").arg(qs(n.path)));
            }
            // The state is read once per fill; only fill or a finished edit reads it again.
            if (!n.folder)
                item->setData(0, StateRole, static_cast<int>(describeLevelFile(n.path).state));
            // Only renamable items get the editable flag that the in-place editor needs.
            if (renamable(item)) item->setFlags(item->flags() | Qt::ItemIsEditable);
            self(self, item, n.children);
        }
    };
    add(add, tree_->invisibleRootItem(), scanLevelTree(levelRoot_, customRoot_, engine_));
    filling_ = false;
}

bool LevelDialog::select(const fs::path& path) {
    // An empty path never matches, so callers fall back to onSelection.
    if (path.empty()) return false;
    QTreeWidgetItem* item = findItem(tree_->invisibleRootItem(), path);
    if (!item) return false;
    // Every ancestor is expanded so the chosen item is visible.
    for (auto* p = item->parent(); p; p = p->parent()) p->setExpanded(true);
    tree_->setCurrentItem(item);
    tree_->scrollToItem(item);
    onSelection();
    return true;
}

QTreeWidgetItem* LevelDialog::current() const {
    return tree_->currentItem();
}

fs::path LevelDialog::selectedPath() const {
    const QTreeWidgetItem* item = current();
    // Folders and invalid levels give an empty path.
    if (!item || isFolder(item) || stateOf(item) == LevelState::Invalid) return {};
    return pathOf(item);
}

bool LevelDialog::editable(const QTreeWidgetItem* item) const {
    return item && !isFolder(item) && isCustom(item) && stateOf(item) == LevelState::Valid;
}

bool LevelDialog::renamable(const QTreeWidgetItem* item) const {
    // A folder shared with the shipped library cannot move as a whole.
    return item && (isFolder(item) ? isCustom(item) : editable(item));
}

// Gives the folder a new level goes into: a custom folder itself, or a file's own folder; a
// shipped entry maps to the same relative place under customRoot_. For a shipped file whose
// relative path is Blitz/Fast, that is customRoot_/Blitz; no item gives customRoot_.
fs::path LevelDialog::customFolderFor(const QTreeWidgetItem* item) const {
    if (!item) return customRoot_;
    const fs::path path = pathOf(item);
    const fs::path relative = item->data(0, RelativeRole).toString().toStdString();
    if (isFolder(item)) return isCustom(item) ? path : customRoot_ / relative;
    return isCustom(item) ? path.parent_path() : (customRoot_ / relative).parent_path();
}

void LevelDialog::onSelection() {
    const QTreeWidgetItem* item = current();
    // The choice field shows the relative path for folders too.
    choice_->setText(item ? item->data(0, RelativeRole).toString() : QString());
    if (!item || isFolder(item)) {
        description_->clear();
        ok_->setEnabled(false);
        edit_->setEnabled(false);
    } else {
        // The description is read from disk again on each selection change.
        const LevelDescription d = describeLevelFile(pathOf(item));
        description_->setPlainText(QString::fromStdString(d.text));
        ok_->setEnabled(d.state != LevelState::Invalid);
        edit_->setEnabled(editable(item));
    }
    rename_->setEnabled(renamable(item));
    renameAction_->setEnabled(renamable(item));
    delete_->setEnabled(editable(item));
}

void LevelDialog::newLevel() {
    std::string error;
    const auto created = createNewLevel(customFolderFor(current()), customRoot_, error);
    if (!created) {
        prompts.showMessage(this, QString::fromStdString(error));
        return;
    }
    fill();
    // After the rebuild the new level is selected and its name editor opened, so the user can name
    // it at once.
    if (select(*created)) tree_->editItem(current(), 0);
}

void LevelDialog::renameSelected() {
    if (QTreeWidgetItem* item = current(); renamable(item)) tree_->editItem(item, 0);
}

void LevelDialog::onItemChanged(QTreeWidgetItem* item, int column) {
    if (filling_ || column != 0 || !renamable(item)) return;
    const fs::path from = pathOf(item);
    const std::string name = item->text(0).toStdString();
    // A file is compared by its stem, a folder by its full name; unchanged text does nothing.
    const std::string oldName = isFolder(item) ? from.filename().string() : from.stem().string();
    if (name == oldName) return;
    std::string error;
    fs::path renamed;
    RenameResult r = renameLevelItem(from, name, customRoot_, false, error, &renamed);
    // When the name is taken, the user is asked, and only a yes retries with replacing allowed.
    if (r == RenameResult::Exists &&
        prompts.askYesNo(this, QString::fromStdString(error) + "\n" + tr("Replace it?")))
        r = renameLevelItem(from, name, customRoot_, true, error, &renamed);
    // When nothing was renamed the old name goes back under filling_, so restoring it does not
    // re-enter this handler; a declined replacement shows no message.
    if (r != RenameResult::Renamed) {
        if (r == RenameResult::Failed) prompts.showMessage(this, QString::fromStdString(error));
        filling_ = true;
        item->setText(0, QString::fromStdString(oldName));
        filling_ = false;
        return;
    }
    // The edit's own signal is still on the stack: rebuild once it has returned.
    QMetaObject::invokeMethod(
        this,
        [this, renamed] {
            fill();
            select(renamed);
        },
        Qt::QueuedConnection);
}

void LevelDialog::deleteSelected() {
    QTreeWidgetItem* item = current();
    if (!editable(item)) return;
    const QString question =
        QString::fromStdString(levelString(IDS_CONFIRM_DELETE)).arg(item->text(0));
    if (!prompts.askYesNo(this, question)) return;
    std::string error;
    if (!deleteLevelFile(pathOf(item), customRoot_, error)) {
        prompts.showMessage(this, QString::fromStdString(error));
        return;
    }
    // The parent's path is taken before fill deletes the item; after the rebuild the parent folder
    // is selected, or for a top-level item the buttons are refreshed.
    const fs::path parent = item->parent() ? pathOf(item->parent()) : fs::path();
    fill();
    if (!select(parent)) onSelection();
}

void LevelDialog::editSelected() {
    QTreeWidgetItem* item = current();
    if (!editable(item)) return;
    const fs::path path = pathOf(item);
    LEVEL level{};
    std::string error;
    if (!readLevelFile(path, level, error)) {
        prompts.showMessage(this, QString::fromStdString(error));
        return;
    }
    // A missing editor or a cancelled edit leaves the file untouched.
    if (!editLevel || !editLevel(this, level)) return;
    if (!writeLevelFile(path, level, error)) {
        prompts.showMessage(this, QString::fromStdString(error));
        return;
    }
    // Only this item's stored state is refreshed, without rebuilding the tree.
    item->setData(0, StateRole, static_cast<int>(describeLevelFile(path).state));
    onSelection();
}

void LevelDialog::showContextMenu(const QPoint& pos) {
    // A right-click on an item makes it current first so the actions apply to it; on empty space
    // the current item stays.
    if (QTreeWidgetItem* item = tree_->itemAt(pos)) tree_->setCurrentItem(item);
    QMenu menu(this);
    menu.addAction(new_->text(), this, &LevelDialog::newLevel);
    // The menu entries copy the buttons' texts and enabled states as they stand when the menu
    // opens.
    menu.addAction(rename_->text(), this, &LevelDialog::renameSelected)
        ->setEnabled(rename_->isEnabled());
    menu.addAction(delete_->text(), this, &LevelDialog::deleteSelected)
        ->setEnabled(delete_->isEnabled());
    menu.addAction(edit_->text(), this, &LevelDialog::editSelected)->setEnabled(edit_->isEnabled());
    menu.exec(tree_->viewport()->mapToGlobal(pos));
}

}  // namespace zw::levels
