/*
 * Declares the two dialogs, each exposing its widgets through accessors. CfolpruneDlg owns a
 * CBookOptimizer by value, and that optimizer's callbacks write into the dialog's message box and
 * progress bar.
 */
#pragma once
// The optimiser's main dialog and its "Optimize settings" dialog.
#include <QDialog>
#include <memory>

#include "zw/optimizer/book_optimizer.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTreeWidget;

class COptimizeDlg : public QDialog {
  public:
    COptimizeDlg(int indexSize, int recordSize, QWidget* parent = nullptr);
    int indexSize() const;
    int recordSize() const;
    // Exposes the combo boxes so a caller can set a choice before reading indexSize and
    // recordSize.
    QComboBox* indexCombo() const { return index_; }
    QComboBox* recordCombo() const { return record_; }

  private:
    QComboBox* index_;
    QComboBox* record_;
};

class CfolpruneDlg : public QDialog {
  public:
    explicit CfolpruneDlg(QWidget* parent = nullptr);
    bool openBook(const QString& path);
    void analyse();
    void optimize();

    QPushButton* analyseButton() const { return analyse_; }
    QPushButton* optimizeButton() const { return optimize_; }
    QTreeWidget* information() const { return info_; }
    QString messages() const;

  private:
    void append(const std::string& text);
    void fillInformation();
    void setBusy(bool busy);

    // Built before the constructor body creates the widgets its callbacks use, so it must not emit
    // text or progress during construction.
    zw::optimizer::CBookOptimizer optimizer_;
    QPushButton* open_;
    QPushButton* analyse_;
    QPushButton* optimize_;
    QTreeWidget* info_;
    QPlainTextEdit* message_;
    QProgressBar* progress_;
};
