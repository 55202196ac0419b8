#pragma once
// The database dialogs: games filter, properties, game details, export.
#include <QDialog>
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "zw/databases/database_doc.h"
#include "zw/databases/export.h"

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace zw::dbui {

class DocJob;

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

// The export runs on a worker thread; the source is held for one game at a time,
// so its window keeps painting. The progress label follows every 250 ms.
class ExportDialog : public QDialog {
    Q_OBJECT
  public:
    // `filterDialog` opens the source's filter.
    ExportDialog(db::DatabaseDoc& source, std::function<void()> filterDialog,
                 QWidget* parent = nullptr);
    void setDestination(const QString& path);
    // Starts the export (a new target's description is asked first); finished()
    // follows, with the result text shown unless the property "quiet" is set.
    void start();
    bool running() const { return running_; }
    QString resultText() const { return result_; }

  signals:
    void started();
    void finished(bool ok);

  protected:
    void reject() override;

  private:
    struct Outcome {
        std::atomic<std::size_t> games{0};
        db::ExportResult result;
    };
    void ended();
    void setControlsEnabled(bool on);

    db::DatabaseDoc& source_;
    QLineEdit* destination_;
    QCheckBox* useFilter_;
    QLabel* progress_;
    QPushButton *start_, *browse_, *filter_;
    DocJob* job_ = nullptr;
    QTimer* ticker_ = nullptr;
    std::shared_ptr<Outcome> outcome_;
    bool running_ = false;
    QString result_;
};

}  // namespace zw::dbui
