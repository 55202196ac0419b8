#pragma once
// "Customize...": which commands each toolbar holds, the user's own toolbars
// (up to ten), which bars show, and the user tools of the Tools menu. Works on
// copies; the frame takes the result on OK.
#include <QDialog>
#include <QIcon>
#include <vector>

#include "main_frame.h"
#include "zw/shell/toolbar_set.h"

class QLineEdit;
class QListWidget;

namespace zw::frame {

struct CommandInfo {
    int id = 0;
    QString text;
    QIcon icon;
};

class CustomizeDialog : public QDialog {
    Q_OBJECT
  public:
    CustomizeDialog(std::vector<shell::ToolbarDefinition> bars, std::vector<bool> visible,
                    std::vector<CommandInfo> commands, std::vector<UserTool> tools,
                    std::vector<shell::ToolbarDefinition> defaults, QWidget* parent);

    const std::vector<shell::ToolbarDefinition>& bars() const { return bars_; }
    const std::vector<bool>& visible() const { return visible_; }
    const std::vector<UserTool>& tools() const { return tools_; }

    // The buttons' work, callable without the question dialogs.
    bool addUserBar(const QString& name);
    bool renameBar(int row, const QString& name);
    bool deleteBar(int row);
    void resetBar(int row);
    void selectBar(int row);
    bool addCommand(int id);  // to the selected bar, after the selected entry
    void removeCommand(int position);
    void moveCommand(int position, int delta);
    bool addTool(const UserTool& tool);

  private:
    void fillBars();
    void fillBarCommands();
    void fillTools();
    QString commandText(int id) const;
    int selectedBar() const;

    std::vector<shell::ToolbarDefinition> bars_;
    std::vector<bool> visible_;
    std::vector<CommandInfo> commands_;
    std::vector<UserTool> tools_;
    std::vector<shell::ToolbarDefinition> defaults_;
    QListWidget* barList_;
    QListWidget* commandList_;
    QListWidget* barCommands_;
    QListWidget* toolList_;
    QLineEdit* toolName_;
    QLineEdit* toolCommand_;
    QLineEdit* toolArguments_;
};

}  // namespace zw::frame
