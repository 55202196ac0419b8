#pragma once
// The main dialog "Opening Book Converter": sources, destination book, options,
// the import with its progress, new books and "Import ECO". The import runs on
// this (the book manager's) thread and lets the event loop run between games.
#include <QDialog>
#include <functional>
#include <memory>

#include "zw/folianto/folianto.h"
#include "zw/partitur/ipartitur.h"
#include "zw/transfol/importer.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTreeWidget;

namespace zw::transfol {

class CTransfolDlg : public QDialog {
    Q_OBJECT
  public:
    CTransfolDlg(folianto::IZWFolianto* books, IPartitur4* game, QWidget* parent = nullptr);
    ~CTransfolDlg() override;

    // Message boxes, replaceable so that tests can answer them.
    std::function<void(const QString& text)> showMessage;
    std::function<bool(const QString& question)> askYesNo;

    void addSources(const QStringList& files);
    QStringList sources() const;
    ImportOptions options() const;
    bool importRunning() const { return importer_.running(); }
    // Starts the import (the "Start !" command); returns when it has ended.
    void startImport();
    // "&New...": creates a book with the dialog's answers; false after a failure.
    bool createNewBook(const QString& file, const QString& description, bool statistics, bool large,
                       bool byMoveOrder);
    // "Import ECO" on one text file.
    void importEcoFile(const QString& file);

  protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void onAdd();
    void onRemove();
    void onBrowse();
    void onNew();
    void onImportEco();
    void setRunning(bool running);
    void showProgress(bool totals);
    // True when a running import may go on being closed: asks, and on Yes stops it.
    bool confirmStop();

    ComPtr<folianto::IZWFolianto> books_;
    ComPtr<IPartitur4> game_;
    std::unique_ptr<ImportGame> importGame_;
    Importer importer_;
    bool closeAfterStop_ = false;

    QTreeWidget* list_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* remove_ = nullptr;
    QLineEdit* book_ = nullptr;
    QPushButton* browse_ = nullptr;
    QPushButton* newBook_ = nullptr;
    QSpinBox* moves_ = nullptr;
    QButtonGroup* play_ = nullptr;
    QComboBox* colorize_ = nullptr;
    QCheckBox* overwrite_ = nullptr;
    QPushButton* start_ = nullptr;
    QPushButton* close_ = nullptr;
    QPushButton* eco_ = nullptr;
    QLabel* source_ = nullptr;
    QLabel* games_ = nullptr;
    QLabel* positions_ = nullptr;
    QLabel* movesTotal_ = nullptr;
};

// Turns a filter of the form "Text (*.a;*.b)|*.a;*.b|...||" into Qt's form.
QString qtFilter(const char* filter);

}  // namespace zw::transfol
