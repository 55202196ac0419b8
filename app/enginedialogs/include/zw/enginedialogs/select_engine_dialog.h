#pragma once
// "Select Engine": the native engines and the installed profiles, the current
// one selected.
#include <QDialog>
#include <filesystem>
#include <vector>

#include "zw/enginedialogs/engine_catalog.h"

class QTreeWidget;

namespace zw::enginedialogs {

class SelectEngineDialog : public QDialog {
    Q_OBJECT

  public:
    SelectEngineDialog(const std::filesystem::path& profileDir, const EngineChoice& current,
                       QWidget* parent = nullptr);

    const std::vector<EngineEntry>& entries() const { return entries_; }
    QTreeWidget* list() const { return list_; }
    // The chosen row's engine; none without a selection.
    std::optional<EngineChoice> selected() const;

  private:
    std::vector<EngineEntry> entries_;
    QTreeWidget* list_;
};

}  // namespace zw::enginedialogs
