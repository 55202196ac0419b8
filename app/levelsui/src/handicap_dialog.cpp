/*
 * Edits the handicap of one level in a dialog and keeps the result only on accept. The level is
 * copied in and the handicap widget is filled from it. accept applies the widget's handicap to a
 * further copy, so a rejected handicap leaves level() as it was.
 */
#include "zw/levelsui/handicap_dialog.h"

#include <QDialogButtonBox>
#include <QVBoxLayout>

#include "zw/levels/handicap.h"
#include "zw/levelsui/handicap_widget.h"

namespace zw::levels {

HandicapDialog::HandicapDialog(const LEVEL& level, QWidget* parent)
    : QDialog(parent), level_(level) {
    setWindowTitle(tr("Handicap"));
    auto* layout = new QVBoxLayout(this);
    handicap_ = new HandicapWidget(this);
    // Depth and mate-search levels get no depth-cap field.
    handicap_->setDepthCapShown(level.mode != LEVEL_DEPTH && level.mode != LEVEL_MATE_SEARCH);
    handicap_->setHandicap(handicapOf(level));
    layout->addWidget(handicap_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &HandicapDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &HandicapDialog::reject);
    layout->addWidget(buttons);
}

void HandicapDialog::accept() {
    // Working on a copy means a failed apply keeps level_ unchanged and the dialog open with the
    // message.
    LEVEL l = level_;
    std::string error;
    if (!applyHandicap(l, handicap_->handicap(), error)) {
        prompts.showMessage(this, QString::fromStdString(error));
        return;
    }
    level_ = l;
    QDialog::accept();
}

}  // namespace zw::levels
