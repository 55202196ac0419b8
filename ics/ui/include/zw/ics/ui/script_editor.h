#pragma once
// The logon script: one server command per line, sent one at each prompt after
// logging in. Saving writes the whole file atomically; a file too large or
// unreadable is reported and never overwritten.
#include <QDialog>
#include <filesystem>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace zw::ics {

class ScriptEditor : public QDialog {
    Q_OBJECT

  public:
    static constexpr std::uintmax_t kMaxScriptBytes = 256 * 1024;

    ScriptEditor(std::filesystem::path file, QWidget* parent = nullptr);
    QPlainTextEdit* text() const { return text_; }
    QString error() const;
    void accept() override;

  private:
    std::filesystem::path file_;
    QPlainTextEdit* text_;
    QPushButton* save_;
    QLabel* error_;
};

}  // namespace zw::ics
