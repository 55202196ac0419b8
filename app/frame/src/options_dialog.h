#pragma once
// "View or change options": one dialog with a page per part of the program.
// The frame's own pages edit the settings records and the directory table;
// other parts add theirs through MainFrame::addOptionsPage. Nothing changes
// until OK, and then every page applies its values.
#include <QDialog>
#include <QString>
#include <functional>
#include <vector>

class QListWidget;
class QStackedWidget;

namespace zw::frame {

struct FrameContext;
class BackgroundArea;
class OptionsPage;
using OptionsPageFactory = std::function<OptionsPage*(const FrameContext&, QWidget* parent)>;

class OptionsPage : public QWidget {
    Q_OBJECT
  public:
    using QWidget::QWidget;
    // Writes the page's values where they are kept (the records are saved by
    // "Save Settings").
    virtual void apply() = 0;
};

class OptionsDialog : public QDialog {
    Q_OBJECT
  public:
    OptionsDialog(const FrameContext& context, BackgroundArea* area, const QString& layoutDir,
                  const std::vector<std::pair<QString, OptionsPageFactory>>& extraPages,
                  QWidget* parent);

    void showPage(const QString& title);
    QString currentPage() const;
    OptionsPage* page(const QString& title) const;

  private:
    void addPage(const QString& title, OptionsPage* page);
    void applyAll();

    QListWidget* list_;
    QStackedWidget* stack_;
    std::vector<std::pair<QString, OptionsPage*>> pages_;
};

// The built-in pages, also usable on their own.
OptionsPage* makeGeneralPage(const FrameContext& context, QWidget* parent);
OptionsPage* makeEnginePage(const FrameContext& context, QWidget* parent);
OptionsPage* makeViewsPage(const FrameContext& context, QWidget* parent);
OptionsPage* makeDirectoriesPage(const FrameContext& context, QWidget* parent);
OptionsPage* makeBackgroundPage(BackgroundArea* area, const QString& layoutDir, QWidget* parent);

}  // namespace zw::frame
