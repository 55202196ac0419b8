#pragma once
// The database dialogs: games filter, properties, game details, export.
#include <QDialog>
#include <atomic>
#include <functional>
#include <string>

#include "zw/databases/database_doc.h"

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace zw::dbui {

class FilterDialog : public QDialog {
    Q_OBJECT
  public:
    FilterDialog(const tavx::GamesFilter& filter, bool positionOn, QWidget* parent = nullptr);
    tavx::GamesFilter filter() const;
    bool positionSearch() const;

  private:
    QLineEdit *player1_, *player2_, *opening_, *event_, *date_;
    QButtonGroup* colour_;
    QCheckBox* position_;
};

class PropertiesDialog : public QDialog {
    Q_OBJECT
  public:
    PropertiesDialog(db::DatabaseDoc& doc, QWidget* parent = nullptr);
    static QString dateText(std::uint8_t a, std::uint8_t b, std::uint16_t year, std::uint16_t time);
};

// Game details before a game is saved: the tags the list shows.
class GameDetailsDialog : public QDialog {
    Q_OBJECT
  public:
    GameDetailsDialog(CPartitur& game, const QString& target, QWidget* parent = nullptr);
    void apply(CPartitur& game) const;

  private:
    QLineEdit *event_, *site_, *date_, *round_, *opening_, *white_, *black_, *whiteElo_, *blackElo_;
    QPlainTextEdit* comment_;
    QButtonGroup* result_;
};

class ExportDialog : public QDialog {
    Q_OBJECT
  public:
    // `filterDialog` opens the source's filter; `describe` asks for a new target's description.
    ExportDialog(db::DatabaseDoc& source, std::function<void()> filterDialog,
                 QWidget* parent = nullptr);
    void setDestination(const QString& path);
    // Runs the export with the message loop alive; the result text is shown.
    void start();
    bool running() const { return running_; }
    QString resultText() const { return result_; }

  signals:
    void finished(bool ok);

  protected:
    void reject() override;

  private:
    db::DatabaseDoc& source_;
    QLineEdit* destination_;
    QCheckBox* useFilter_;
    QLabel* progress_;
    QPushButton *start_, *browse_, *filter_;
    bool running_ = false;
    std::atomic<bool> cancel_{false};
    QString result_;
};

}  // namespace zw::dbui
