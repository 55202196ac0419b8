#pragma once
// The import wizard for an engine executable: the profile key, then (for an
// engine without its own profile file) how it is driven, then Finish, which
// writes the relayon.ini section.
#include <QWizard>
#include <filesystem>

#include "zw/enginedialogs/engine_import.h"

class QComboBox;
class QLineEdit;

namespace zw::enginedialogs {

class ImportWizard : public QWizard {
    Q_OBJECT

  public:
    enum PageId { KeyPage, DetailsPage, FinishPage };

    ImportWizard(std::filesystem::path profileDir, std::filesystem::path executable,
                 QWidget* parent = nullptr);

    // Answers found by probing the engine, in place of the defaults.
    void preset(int protocol, const std::string& name);
    // The answers as they stand.
    ImportRequest request() const;
    int nextId() const override;
    // Writes the profile; a failure is shown and the wizard stays open.
    void accept() override;
    const std::string& lastError() const { return error_; }

    QComboBox* keyBox() const { return key_; }
    QLineEdit* nameEdit() const { return name_; }
    QComboBox* protocolBox() const { return protocol_; }
    QComboBox* setPositionBox() const { return setPosition_; }
    QComboBox* analyseBox() const { return analyse_; }
    QComboBox* ponderBox() const { return ponder_; }
    QComboBox* invertBox() const { return invert_; }

  private:
    std::filesystem::path profileDir_, executable_;
    bool ownProfile_;
    std::string error_;
    QComboBox* key_;
    QLineEdit* name_;
    QComboBox *protocol_, *setPosition_, *analyse_, *ponder_, *invert_;
};

}  // namespace zw::enginedialogs
