#pragma once
// The level library: choose a level, and create, rename, edit and delete custom
// ones. The shipped levels are read-only here.
#include <QDialog>
#include <filesystem>
#include <functional>

#include "zw/levels/level_library.h"
#include "zw/levels/level_wizard_model.h"
#include "zw/levelsui/messages.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QAction;

namespace zw::levels {

class LevelDialog : public QDialog {
    Q_OBJECT
  public:
    LevelDialog(std::filesystem::path levelRoot, std::filesystem::path customRoot,
                EngineFilter engine, const std::filesystem::path& current,
                QWidget* parent = nullptr);

    std::filesystem::path selectedPath() const;
    bool select(const std::filesystem::path& path);

    DialogPrompts prompts = DialogPrompts::standard();
    // Runs the wizard on a level; true when finished. Tests replace it.
    std::function<bool(QWidget* parent, LEVEL& level)> editLevel;

    void newLevel();
    void renameSelected();
    void deleteSelected();
    void editSelected();

  private:
    void fill();
    void onSelection();
    void onItemChanged(QTreeWidgetItem* item, int column);
    void showContextMenu(const QPoint& pos);
    QTreeWidgetItem* current() const;
    bool editable(const QTreeWidgetItem* item) const;
    bool renamable(const QTreeWidgetItem* item) const;
    std::filesystem::path customFolderFor(const QTreeWidgetItem* item) const;

    std::filesystem::path levelRoot_, customRoot_;
    EngineFilter engine_;
    QTreeWidget* tree_;
    QLineEdit* choice_;
    QPlainTextEdit* description_;
    QPushButton* ok_;
    QPushButton* new_;
    QPushButton* rename_;
    QPushButton* delete_;
    QPushButton* edit_;
    QAction* renameAction_;
    bool filling_ = false;
};

}  // namespace zw::levels
