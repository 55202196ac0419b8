/*
 * Builds one editor per engine variable read from the engine when the dialog opens, keeping three
 * vectors in step: settings_, editors_ and values_ share one index, and each values_ entry reads
 * its editor's current value back as text. OK runs changes(), which drops buttons and untouched
 * values and checks the rest with settingError, then sends what is left to the engine through
 * applySettings in one call. Buttons are the exception: they act on the engine as soon as they are
 * clicked, not at OK. Any refusal leaves the dialog open with a plain-text warning.
 */
#include "zw/enginedialogs/advanced_settings_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

namespace zw::enginedialogs {

namespace {

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

// A text with a browse button beside it.
QWidget* pathEditor(const std::string& value, const std::string& caption, bool folder,
                    std::function<std::string()>& read, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    auto* edit = new QLineEdit(q(value), box);
    auto* browse = new QPushButton(QObject::tr("Browse..."), box);
    row->addWidget(edit, 1);
    row->addWidget(browse);
    QObject::connect(browse, &QPushButton::clicked, box, [=] {
        // An empty caption gives a null title, leaving the file dialog's default title in place; a
        // cancelled pick returns an empty string and keeps the current text.
        const QString title = caption.empty() ? QString() : q(caption);
        const QString picked = folder ? QFileDialog::getExistingDirectory(box, title, edit->text())
                                      : QFileDialog::getOpenFileName(box, title, edit->text());
        if (!picked.isEmpty()) edit->setText(picked);
    });
    read = [edit] { return edit->text().toStdString(); };
    return box;
}

}  // namespace

AdvancedSettingsDialog::AdvancedSettingsDialog(ComPtr<IChessExtProp> engine,
                                               const QString& engineName, QWidget* parent)
    : QDialog(parent), engine_(std::move(engine)), settings_(readSettings(engine_.get())) {
    setWindowTitle(engineName.isEmpty() ? tr("Engine") : tr("Engine - %1").arg(engineName));
    auto* layout = new QVBoxLayout(this);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    auto* inner = new QWidget(scroll);
    auto* form = new QFormLayout(inner);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    for (const EngineSetting& s : settings_) {
        std::function<std::string()> read;
        QWidget* w = nullptr;
        switch (s.editor) {
            case EditorKind::Spin: {
                auto* spin = new QSpinBox(inner);
                // Dereferences the definition's range, so a Spin setting must carry one; atoi
                // turns non-numeric text into 0, and QSpinBox then clamps it into the range.
                spin->setRange(s.definition.range->first, s.definition.range->second);
                spin->setValue(std::atoi(s.value.c_str()));
                read = [spin] { return std::to_string(spin->value()); };
                w = spin;
                break;
            }
            case EditorKind::Check: {
                auto* check = new QCheckBox(inner);
                check->setChecked(isChecked(s.value));
                // Reads back only "true" or "false", so a held "1" that is left checked comes back
                // as "true", differs from s.value and is sent as a change.
                read = [check] { return std::string(check->isChecked() ? "true" : "false"); };
                w = check;
                break;
            }
            case EditorKind::Combo: {
                auto* combo = new QComboBox(inner);
                for (const ChoiceItem& c : s.definition.choices)
                    combo->addItem(q(c.shown), q(c.stored));
                // When the held value matches no stored choice, the combo keeps its first item,
                // whose stored value then counts as a change at OK.
                const int at = combo->findData(q(s.value));
                if (at >= 0) combo->setCurrentIndex(at);
                read = [combo] { return combo->currentData().toString().toStdString(); };
                w = combo;
                break;
            }
            case EditorKind::Button: {
                auto* button = new QPushButton(q(s.name), inner);
                const std::string name = s.name;
                // A click sends the pair {name, name} at once; read returns the held value, and
                // changes() skips buttons in any case, so OK never presses one.
                connect(button, &QPushButton::clicked, this, [this, name] {
                    if (failed(applySettings(engine_.get(), {{name, name}})))
                        QMessageBox::warning(this, windowTitle(),
                                             tr("The engine refused \"%1\".").arg(q(name)));
                });
                read = [value = s.value] { return value; };
                w = button;
                break;
            }
            case EditorKind::File:
            case EditorKind::Folder:
                w = pathEditor(s.value, s.definition.caption, s.editor == EditorKind::Folder, read,
                               inner);
                break;
            case EditorKind::Text: {
                auto* edit = new QLineEdit(q(s.value), inner);
                read = [edit] { return edit->text().toStdString(); };
                w = edit;
                break;
            }
        }
        // Each editor gets the setting's name as its object name.
        w->setObjectName(q(s.name));
        // Names come from the engine: never read as rich text.
        auto* label = new QLabel(q(s.name), inner);
        label->setTextFormat(Qt::PlainText);
        // A button already shows the name, so the label is discarded and the button takes the
        // whole row.
        if (s.editor == EditorKind::Button) {
            delete label;
            form->addRow(w);
        } else {
            form->addRow(label, w);
        }
        // Pushed in settings_ order, which keeps the shared index that editor() and changes() rely
        // on.
        editors_.push_back(w);
        values_.push_back(std::move(read));
    }
    if (settings_.empty())
        form->addRow(new QLabel(tr("This Engine has no advanced settings"), inner));
    scroll->setWidget(inner);
    layout->addWidget(scroll);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(520, 560);
}

QWidget* AdvancedSettingsDialog::editor(const std::string& name) const {
    // Linear search; with duplicate names the first one wins.
    for (std::size_t i = 0; i < settings_.size(); ++i)
        if (settings_[i].name == name) return editors_[i];
    return nullptr;
}

std::vector<std::pair<std::string, std::string>> AdvancedSettingsDialog::changes(
    std::string* error) const {
    // Example: spin "Hash" held "16" and now 64, check held "true" and still checked: only
    // {"Hash","64"} is returned. One invalid value empties the whole result and sets *error, so
    // nothing is ever applied in part.
    std::vector<std::pair<std::string, std::string>> out;
    for (std::size_t i = 0; i < settings_.size(); ++i) {
        const EngineSetting& s = settings_[i];
        if (s.editor == EditorKind::Button) continue;
        const std::string value = values_[i]();
        if (value == s.value) continue;
        if (std::string why = settingError(s, value); !why.empty()) {
            if (error) *error = why;
            return {};
        }
        out.emplace_back(s.name, value);
    }
    return out;
}

void AdvancedSettingsDialog::accept() {
    std::string error;
    const auto list = changes(&error);
    // A validation error stands in E_INVALIDARG for the status, so the engine is not called at
    // all; an empty list still goes through applySettings.
    Status s = error.empty() ? applySettings(engine_.get(), list) : E_INVALIDARG;
    if (failed(s)) {
        if (error.empty()) error = "The engine refused the new settings.";
        // Plain text because the message can carry text that comes from the engine.
        QMessageBox box(QMessageBox::Warning, windowTitle(), q(error), QMessageBox::Ok, this);
        box.setTextFormat(Qt::PlainText);
        box.exec();
        return;
    }
    QDialog::accept();
}

}  // namespace zw::enginedialogs
