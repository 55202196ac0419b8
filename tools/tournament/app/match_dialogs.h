#pragma once
// The match document's dialogs: match parameters, an engine entry, the level,
// and the adjudication of the running game.
#include <QDialog>

#include "appearance.h"
#include "zw/tnx/match_document.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QSpinBox;
class QButtonGroup;

namespace zw::tnx {

class MatchParametersDialog : public QDialog {
    Q_OBJECT
  public:
    MatchParametersDialog(const MatchParameters& params, QWidget* parent = nullptr);
    // The edited parameters; the FTP password separately (it is not kept in the file).
    MatchParameters result() const;

  private:
    MatchParameters base_;
    QLineEdit *positions_, *logFile_, *pgnFile_, *event_, *site_, *html_, *ftpHost_, *ftpUser_,
        *ftpPassword_, *ftpDir_;
    QSpinBox *cycles_, *maxMoves_, *threshold_, *timeout_, *pause_, *ftpDelay_;
    QComboBox* type_;
    QCheckBox *countAsDraw_, *autoflag_, *ponder_, *chess960_, *scoreDepth_, *mainLine_, *passive_;
    QSpinBox* bookDepth_;
};

// An engine: its name and either a profile key or an executable with its
// protocol, arguments and own time words (the command line's SPEC words);
// on a second page its books and learning.
class EngineDialog : public QDialog {
    Q_OBJECT
  public:
    explicit EngineDialog(const EngineEntry& entry, QWidget* parent = nullptr);
    // Empty error and `out` filled when the words read.
    QString apply(EngineEntry& out, MatchParameters& params) const;

  private:
    QLineEdit *name_, *spec_;
    QCheckBox *unload_, *useGui_, *useEngine_, *movePriority_, *bookPriority_;
    QSpinBox *strength_, *variation_;
    QComboBox* distribution_;
    QListWidget* bookFiles_;
};

// The match level as time-control words: "tc=40/60", "tc=5+0.1", "st=2", "depth=6".
class LevelDialog : public QDialog {
    Q_OBJECT
  public:
    explicit LevelDialog(const LEVEL& level, QWidget* parent = nullptr);
    QString apply(LEVEL& out) const;

  private:
    QLineEdit* words_;
};

class AdjudicateDialog : public QDialog {
    Q_OBJECT
  public:
    AdjudicateDialog(GameResult preselected, QWidget* parent = nullptr);
    GameResult choice() const;

  private:
    QButtonGroup* group_;
};

// Fonts and colours of the window's views, one element at a time.
class AppearanceDialog : public QDialog {
    Q_OBJECT
  public:
    explicit AppearanceDialog(const Appearance& a, QWidget* parent = nullptr);
    const Appearance& result() const { return a_; }

  private:
    void showElement();
    ViewStyle& current();

    Appearance a_;
    QComboBox* element_;
    QLabel* sample_;
};

// The style's font and colours on a widget; what it leaves empty is the
// application's default.
void applyViewStyle(QWidget* w, const ViewStyle& s);

// The level as the words the level dialog shows.
QString levelWords(const LEVEL& level);

}  // namespace zw::tnx
