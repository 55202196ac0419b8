#pragma once
// "External Devices": which plug-ins of the devices folders a new game window
// loads, and each one's own settings.
#include <QDialog>
#include <filesystem>
#include <vector>

class QListWidget;

namespace zw {
class SettingsRoot;
}

namespace zw::devices {

class DevicesDialog : public QDialog {
    Q_OBJECT
  public:
    DevicesDialog(const SettingsRoot& root, std::vector<std::filesystem::path> folders,
                  QWidget* parent = nullptr);
    // The checked file names, ";"-separated, as "LoadDevices" keeps them.
    QString checkedNames() const;

  private:
    void settings();
    void store();

    const SettingsRoot& root_;
    std::vector<std::filesystem::path> folders_;
    QListWidget* list_;
};

}  // namespace zw::devices
