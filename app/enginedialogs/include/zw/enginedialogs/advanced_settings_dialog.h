#pragma once
// The engine's advanced settings: one editor per variable the engine defines,
// built from the definitions (spin box, check box, choice, text, button, file
// and folder pickers). OK puts the changed values back in one batch.
#include <QDialog>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "zw/enginedialogs/engine_settings.h"

namespace zw::enginedialogs {

class AdvancedSettingsDialog : public QDialog {
    Q_OBJECT

  public:
    AdvancedSettingsDialog(ComPtr<IChessExtProp> engine, const QString& engineName,
                           QWidget* parent = nullptr);

    const std::vector<EngineSetting>& settings() const { return settings_; }
    // The editor of a variable, by name; null when there is none.
    QWidget* editor(const std::string& name) const;
    // The values that differ from what the engine holds, or why one is wrong.
    std::vector<std::pair<std::string, std::string>> changes(std::string* error) const;
    void accept() override;

  private:
    ComPtr<IChessExtProp> engine_;
    std::vector<EngineSetting> settings_;
    std::vector<QWidget*> editors_;
    std::vector<std::function<std::string()>> values_;
};

}  // namespace zw::enginedialogs
