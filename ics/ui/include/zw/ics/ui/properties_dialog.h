#pragma once
// The console's settings: server, login name, lag helper, play options, engine
// lines, sounds and channel colours. OK checks the settings and writes the
// console file atomically; the dialog stays open when that fails, and Cancel
// leaves both the console and the file as they were.
#include <QDialog>
#include <array>
#include <filesystem>

#include "zw/ics/fic_profile.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace zw::ics {

class PropertiesDialog : public QDialog {
    Q_OBJECT

  public:
    // `file` empty: the settings are only applied, not written.
    PropertiesDialog(const ConsoleProfile& profile, std::filesystem::path file,
                     QWidget* parent = nullptr);

    // The settings as the controls show them (fields without a control kept).
    ConsoleProfile profile() const;
    QString error() const;
    // While connected the console type is fixed: the session runs on it.
    void setConnected(bool connected);
    void setChannelColour(int channel, const QColor& colour);
    void accept() override;

  signals:
    void applied(const zw::ics::ConsoleProfile& profile);

  private:
    void updateEnabled();
    void showColour(int channel);
    void chooseScript();
    void editScript();

    ConsoleProfile base_;
    std::filesystem::path file_;
    QComboBox* type_;
    QLineEdit* host_;
    QSpinBox* port_;
    QLineEdit* login_;
    QSpinBox* moveDelay_;
    QComboBox* analysis_;
    QLineEdit* analysisTarget_;
    QCheckBox* includeFinal_;
    QCheckBox *challengeAccept_, *computerPlays_, *engineActive_, *autoSave_, *autoDraw_,
        *createLog_;
    QSpinBox* maxRematch_;
    QComboBox* lag_;
    QGroupBox* special_;
    QLineEdit *helperPath_, *helperDir_, *helperParams_, *proxyHost_;
    QSpinBox* proxyPort_;
    QLineEdit* autoSeek_;
    QLineEdit* script_;
    std::array<QCheckBox*, 7> sounds_{};
    std::array<QPushButton*, kChannels> colours_{};
    std::array<QCheckBox*, kChannels> bold_{}, italic_{};
    std::array<std::uint32_t, kChannels> colourValues_{};
    QLabel* error_;
};

}  // namespace zw::ics
