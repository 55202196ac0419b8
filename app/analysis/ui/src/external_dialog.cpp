/*
 * A dialog that edits a fixed set of external-program entries and the choice of how to run one. It
 * keeps its own copy of every entry, while the form shows only the entry at index shown_. Changing
 * the program combo first writes the form back into the entry that was shown, then loads the new
 * one. entries() returns the copy with the on-screen edits folded into the shown entry, and
 * choice() reads the four selectors. accept() checks only the shown entry's path; when the check
 * returns text, the dialog stays open and reports it through refuse if set, otherwise in a warning
 * box.
 */
#include "zw/analysisui/external_dialog.h"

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
#include <QSpinBox>
#include <algorithm>

namespace zw::analysisui {

ExternalAnalysisDialog::ExternalAnalysisDialog(ExternalEntries entries,
                                               analysis::ExternalChoice choice, QWidget* parent)
    : QDialog(parent), entries_(std::move(entries)) {
    setWindowTitle(tr("External Analysis"));
    auto* form = new QFormLayout(this);
    program_ = new QComboBox(this);
    program_->setObjectName(QStringLiteral("program"));
    // Combo index i stands for program number i + 1; choice() adds the 1 back.
    for (int i = 1; i <= analysis::kExternalPrograms; ++i)
        program_->addItem(tr("Program %1").arg(i));
    form->addRow(tr("&Program:"), program_);

    path_ = new QLineEdit(this);
    path_->setObjectName(QStringLiteral("pathname"));
    auto* browse = new QPushButton(tr("&Browse..."), this);
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(path_, 1);
    pathRow->addWidget(browse);
    form->addRow(tr("Pathname:"), pathRow);
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString file =
            QFileDialog::getOpenFileName(this, tr("External analysis program"), path_->text());
        if (!file.isEmpty()) path_->setText(file);
    });

    par1_ = new QLineEdit(this);
    par1_->setObjectName(QStringLiteral("par1"));
    par2_ = new QLineEdit(this);
    par2_->setObjectName(QStringLiteral("par2"));
    form->addRow(tr("Parameters &1:"), par1_);
    form->addRow(tr("Parameters &2:"), par2_);
    output_ = new QCheckBox(tr("&Show the program's output"), this);
    form->addRow(QString(), output_);
    form->addRow(QString(), new QLabel(tr("%1 the game file, %2 the answer file, %3 the seconds; "
                                          "the words go to the program as they are."),
                                       this));

    parameters_ = new QComboBox(this);
    parameters_->setObjectName(QStringLiteral("parameters"));
    parameters_->addItems({tr("Parameters 1"), tr("Parameters 2")});
    form->addRow(tr("&Use:"), parameters_);
    seconds_ = new QSpinBox(this);
    seconds_->setObjectName(QStringLiteral("seconds"));
    seconds_->setRange(1, 86400);
    seconds_->setSuffix(tr(" s"));
    // "%3" matches the seconds placeholder named in the help label above.
    form->addRow(tr("&Time (%3):"), seconds_);
    scope_ = new QComboBox(this);
    scope_->setObjectName(QStringLiteral("scope"));
    scope_->addItems({tr("The whole game"), tr("The current position")});
    form->addRow(tr("&Analyze:"), scope_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);

    // choice.program is 1-based and may come from settings out of range, so it is clamped before
    // becoming an index; a program of 0 becomes index 0.
    shown_ = std::clamp(choice.program, 1, analysis::kExternalPrograms) - 1;
    program_->setCurrentIndex(shown_);
    showEntry(shown_);
    // A parameters value of 1 selects the first set; any other value selects the second.
    parameters_->setCurrentIndex(choice.parameters == 1 ? 0 : 1);
    seconds_->setValue(choice.seconds);
    // Only a scope of 1 means the current position; every other value means the whole game.
    scope_->setCurrentIndex(choice.scope == 1 ? 1 : 0);
    // This is connected only after the initial setCurrentIndex, so the fill() in the handler
    // cannot overwrite a stored entry with still-empty fields. Inside the handler, fill() must use
    // the old shown_ before shown_ is updated.
    connect(program_, &QComboBox::currentIndexChanged, this, [this](int index) {
        fill(entries_[static_cast<std::size_t>(shown_)]);
        shown_ = index;
        showEntry(index);
    });
}

void ExternalAnalysisDialog::showEntry(int index) {
    const auto& e = entries_[static_cast<std::size_t>(index)];
    path_->setText(QString::fromStdString(e.pathname));
    par1_->setText(QString::fromStdString(e.par1));
    par2_->setText(QString::fromStdString(e.par2));
    output_->setChecked(e.show);
}

void ExternalAnalysisDialog::fill(analysis::ExternalEntry& e) const {
    // Only the path is trimmed; parameters are kept exactly as typed, spaces included.
    e.pathname = path_->text().trimmed().toStdString();
    e.par1 = par1_->text().toStdString();
    e.par2 = par2_->text().toStdString();
    e.show = output_->isChecked();
}

// Works on a copy, so entries_ still holds the shown entry as it was before the current edits.
ExternalEntries ExternalAnalysisDialog::entries() const {
    ExternalEntries out = entries_;
    fill(out[static_cast<std::size_t>(shown_)]);
    return out;
}

analysis::ExternalChoice ExternalAnalysisDialog::choice() const {
    // The program and parameter numbers go back to 1-based, while scope stays as the index: 0 for
    // the whole game, 1 for the position.
    return {program_->currentIndex() + 1, parameters_->currentIndex() + 1, seconds_->value(),
            scope_->currentIndex()};
}

void ExternalAnalysisDialog::accept() {
    // Only the shown entry's path is checked; other entries are returned unchecked.
    const std::string why =
        analysis::checkExternalPath(entries()[static_cast<std::size_t>(shown_)].pathname);
    if (!why.empty()) {
        if (refuse)
            refuse(QString::fromStdString(why));
        else
            QMessageBox::warning(this, windowTitle(), QString::fromStdString(why));
        return;
    }
    QDialog::accept();
}

}  // namespace zw::analysisui
