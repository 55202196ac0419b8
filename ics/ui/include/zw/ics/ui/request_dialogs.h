#pragma once
// Asking the server for a game: a seek with its options, or a match with one
// player. OK builds the command (refusing values the server would misread) and
// hands it on through `command`; the dialog stays open with the reason otherwise.
#include <QDialog>
#include <string>

#include "zw/ics/commands.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace zw::ics {

class SeekDialog : public QDialog {
    Q_OBJECT

  public:
    explicit SeekDialog(QWidget* parent = nullptr);
    SeekOptions options() const;
    QString error() const;
    void accept() override;

  signals:
    void command(const QString& text);

  private:
    QCheckBox* timed_;
    QSpinBox *minutes_, *increment_;
    QCheckBox *rated_, *automatic_, *formula_, *ranged_;
    QComboBox* colour_;
    QSpinBox *low_, *high_;
    QLabel* error_;
};

class MatchDialog : public QDialog {
    Q_OBJECT

  public:
    explicit MatchDialog(const QString& opponent, QWidget* parent = nullptr);
    MatchOptions options() const;
    QString error() const;
    void accept() override;

  signals:
    void command(const QString& text);

  private:
    QLineEdit* opponent_;
    QCheckBox *rated_, *timed_, *blackOwn_;
    QSpinBox *minutes_, *increment_, *blackMinutes_, *blackIncrement_;
    QComboBox* colour_;
    QLabel* error_;
};

}  // namespace zw::ics
