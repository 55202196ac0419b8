#pragma once
// A macro's window: the plain-text editor over the file's bytes, run and stop.
// While the macro runs the text cannot be edited; closing the window stops it.
// Errors appear in a box that does not block ("line: description", plain text).
#include <QAction>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "zw/automation/controller_automation.h"
#include "zw/macros/macro_host.h"

namespace zw {

class MacroWindow : public QWidget {
    Q_OBJECT

  public:
    // `current` answers the current game window's automation, or null.
    explicit MacroWindow(std::function<ControllerAutomation*()> current, QWidget* parent = nullptr);
    ~MacroWindow() override;

    QPlainTextEdit* editor() const { return editor_; }
    QString filePath() const { return path_; }
    bool running() const { return host_ && host_->running(); }
    // The last error box, while it is open.
    QMessageBox* errorBox() const { return box_; }

  public slots:
    bool openFile(const QString& path);
    bool save();
    bool saveAs(const QString& path);
    void run();
    void stop();

  signals:
    void runningChanged(bool running);

  protected:
    void closeEvent(QCloseEvent* e) override;

  private:
    void showError(const std::string& text);

    std::function<ControllerAutomation*()> current_;
    QPlainTextEdit* editor_;
    QString path_;
    std::unique_ptr<MacroHost> host_;
    QPointer<QMessageBox> box_;
};

// The "Macros" menu over the active macro window (`active` may answer null).
// File dialogs start in `folder()`; a chosen file's folder is passed to `setFolder`.
QMenu* createMacrosMenu(QWidget* parent, std::function<MacroWindow*()> active,
                        std::function<MacroWindow*()> createWindow, std::function<QString()> folder,
                        std::function<void(const QString&)> setFolder);

}  // namespace zw
