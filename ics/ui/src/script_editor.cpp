/*
 * Edits one logon script file in a dialog. The constructor loads the file when it exists and fits
 * within kMaxScriptBytes, and accept writes the text back atomically. When the file cannot be
 * shown whole, because no path is set, reading fails or it is too large, Save is disabled and
 * accept does nothing, so such a file is never overwritten. A missing file opens as a new, empty
 * script.
 */
#include "zw/ics/ui/script_editor.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <fstream>
#include <sstream>

#include "zw/atomic_file.h"

namespace zw::ics {

ScriptEditor::ScriptEditor(std::filesystem::path file, QWidget* parent)
    : QDialog(parent), file_(std::move(file)) {
    setWindowTitle(tr("Logon Script - %1").arg(QString::fromStdString(file_.filename().string())));
    text_ = new QPlainTextEdit(this);
    text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    text_->setPlaceholderText(tr("One server command per line, e.g. \"set seek 0\""));
    auto* hint = new QLabel(tr("Each line is sent at one prompt after logging in."), this);
    error_ = new QLabel(this);
    error_->setTextFormat(Qt::PlainText);
    error_->setWordWrap(true);
    error_->setStyleSheet("color: #b00000");
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    save_ = buttons->button(QDialogButtonBox::Save);
    connect(buttons, &QDialogButtonBox::accepted, this, &ScriptEditor::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* box = new QVBoxLayout(this);
    box->addWidget(hint);
    box->addWidget(text_, 1);
    box->addWidget(error_);
    box->addWidget(buttons);
    resize(480, 320);

    std::error_code ec;
    if (file_.empty()) {
        error_->setText(tr("No logon script file is set."));
        save_->setEnabled(false);
        return;
    }
    if (!std::filesystem::exists(file_, ec)) return;  // a new script
    const auto size = std::filesystem::file_size(file_, ec);
    // A file of kMaxScriptBytes + 1 bytes takes the size branch and disables Save.
    if (ec || size > kMaxScriptBytes) {
        error_->setText(ec ? tr("The script cannot be read.")
                           : tr("The script is larger than %1 KB; it is not a logon script.")
                                 .arg(kMaxScriptBytes / 1024));
        save_->setEnabled(false);  // what cannot be shown whole is never overwritten
        return;
    }
    std::ifstream in(file_, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    if (!in && !in.eof()) {
        error_->setText(tr("The script cannot be read."));
        save_->setEnabled(false);
        return;
    }
    text_->setPlainText(QString::fromUtf8(ss.str()));
}

QString ScriptEditor::error() const {
    return error_->text();
}

void ScriptEditor::accept() {
    // This also guards a direct accept() call, which bypasses the disabled button.
    if (!save_->isEnabled()) return;
    std::string data = text_->toPlainText().toStdString();
    // "tell 50 hello" is saved as "tell 50 hello\n"; empty text stays empty.
    if (!data.empty() && data.back() != '\n') data += '\n';
    std::error_code ec;
    // The error code is not checked here; only the write's result decides the message.
    if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), ec);
    if (writeFileAtomically(file_, data) != S_OK) {
        error_->setText(
            tr("The script could not be saved to %1.").arg(QString::fromStdString(file_.string())));
        return;
    }
    QDialog::accept();
}

}  // namespace zw::ics
