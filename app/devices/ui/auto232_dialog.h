/*
 * Declares the Auto232 settings dialog, which edits a copy of MatchSettings and hands back the
 * edited value through values(), and the progress window, which watches a running Match. Widget
 * types are only forward-declared, so including files do not pull in their Qt headers.
 */
#pragma once
// "Auto232 settings": the match's values before it starts, and the window
// that shows the match's progress.
#include <QDialog>
#include <QPointer>

#include "zw/devices/auto232_match.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace zw::devices {

class Auto232Dialog : public QDialog {
    Q_OBJECT
  public:
    Auto232Dialog(const auto232::MatchSettings& values, QWidget* parent = nullptr);
    auto232::MatchSettings values() const;

  private:
    void updateEnabled();

    auto232::MatchSettings base_;
    QComboBox* port_;
    QLineEdit* serialDevice_;
    QCheckBox *master_, *alternate_, *extended_, *remoteSave_, *fast_, *annotate_;
    QSpinBox *games_, *maxMoves_, *maxScore_, *timeout_, *tcpPort_;
    QLineEdit *thisPlayer_, *remotePlayer_, *remoteHost_, *event_, *site_, *gamesFile_;
};

class Auto232ProgressWindow : public QDialog {
    Q_OBJECT
  public:
    Auto232ProgressWindow(auto232::Match& match, QWidget* parent = nullptr);

  private:
    void refresh();

    // Becomes null by itself when the Match is destroyed, which refresh and the button check
    // before use.
    QPointer<auto232::Match> match_;
    QLabel *names_, *status_, *counts_, *score_;
    QPushButton* button_;
};

}  // namespace zw::devices
