#pragma once
// The outside analysis programs' options: the four entries (program, the two
// parameter texts, whether its output is shown) and the choice for a run.
#include <QDialog>
#include <array>
#include <functional>

#include "zw/analysis/external_settings.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

namespace zw::analysisui {

using ExternalEntries = std::array<analysis::ExternalEntry, analysis::kExternalPrograms>;

class ExternalAnalysisDialog : public QDialog {
    Q_OBJECT
  public:
    ExternalAnalysisDialog(ExternalEntries entries, analysis::ExternalChoice choice,
                           QWidget* parent = nullptr);
    // With the fields of the entry shown taken in.
    ExternalEntries entries() const;
    analysis::ExternalChoice choice() const;
    // Told instead of a message box (tests).
    std::function<void(const QString&)> refuse;

    // Refuses a chosen program that cannot be started, with the reason.
    void accept() override;

  private:
    void showEntry(int index);
    // The shown entry's fields into e.
    void fill(analysis::ExternalEntry& e) const;

    ExternalEntries entries_;
    int shown_ = 0;
    QComboBox *program_, *parameters_, *scope_;
    QLineEdit *path_, *par1_, *par2_;
    QCheckBox* output_;
    QSpinBox* seconds_;
};

}  // namespace zw::analysisui
