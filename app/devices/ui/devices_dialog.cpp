/*
 * Lists the device plug-ins found in the given folders, each with a check box, pre-checked from
 * the ";"-separated LoadDevices setting. OK writes the checked file names back to that setting and
 * closes the dialog; Settings... opens the selected plug-in's own options. Items show the
 * plug-in's name but carry its file name in Qt::UserRole, and the file name is what gets matched,
 * stored and looked up.
 */
#include "devices_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "zw/devices/device_set.h"
#include "zw/settings/settings_root.h"

namespace zw::devices {

DevicesDialog::DevicesDialog(const SettingsRoot& root, std::vector<std::filesystem::path> folders,
                             QWidget* parent)
    : QDialog(parent), root_(root), folders_(std::move(folders)) {
    setWindowTitle(tr("External Devices"));
    std::string current;
    root_.readString("Settings", "LoadDevices", current);
    QStringList chosen;
    // Empty entries are skipped, and each name is trimmed and lowercased, so "VirtualBoard.so;
    // ;x.so" gives virtualboard.so and x.so; each file name is lowercased too before the match.
    for (const QString& n : QString::fromStdString(current).split(';', Qt::SkipEmptyParts))
        chosen << n.trimmed().toLower();
    list_ = new QListWidget;
    for (const auto& a : DeviceSet::available(folders_)) {
        auto* item = new QListWidgetItem(QString::fromStdString(a.name), list_);
        item->setData(Qt::UserRole, QString::fromStdString(a.file));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(chosen.contains(QString::fromStdString(a.file).toLower())
                                ? Qt::Checked
                                : Qt::Unchecked);
    }
    auto* note = new QLabel(tr("Changes take effect for the next game window."));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QPushButton* settingsButton =
        buttons->addButton(tr("Settings..."), QDialogButtonBox::ActionRole);
    connect(settingsButton, &QPushButton::clicked, this, &DevicesDialog::settings);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        store();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    layout->addWidget(note);
    layout->addWidget(buttons);
}

QString DevicesDialog::checkedNames() const {
    QStringList names;
    for (int i = 0; i < list_->count(); ++i)
        if (list_->item(i)->checkState() == Qt::Checked)
            names << list_->item(i)->data(Qt::UserRole).toString();
    return names.join(';');
}

void DevicesDialog::settings() {
    QListWidgetItem* item = list_->currentItem();
    // Nothing happens when no row is selected.
    if (!item) return;
    const std::string file = item->data(Qt::UserRole).toString().toStdString();
    // Folders are tried in order, and only the first one holding a regular file of that name is
    // used; the error_code overload keeps an unreadable folder from throwing.
    for (const auto& folder : folders_) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(folder / file, ec)) continue;
        // If the plug-in shows no settings, or no folder has the file, the code falls through to
        // the message below saying there is nothing to configure.
        if (DeviceSet::showSettingsOf(folder / file, this)) return;
        break;
    }
    QMessageBox::information(this, windowTitle(), tr("This device has no configurable options."));
}

void DevicesDialog::store() {
    // A failed write only warns; the OK handler still calls accept() afterwards, so the dialog
    // closes either way.
    if (failed(root_.writeString("Settings", "LoadDevices", checkedNames().toStdString())))
        QMessageBox::warning(this, windowTitle(), tr("The choice of devices could not be saved."));
}

}  // namespace zw::devices
