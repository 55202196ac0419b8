/*
 * Shows a pair of clock times either as digital text or on an analog face, and lets the user pick
 * the clock look from a list. ClockView stacks a digital and an analog view and forwards every
 * time update to both, so switching between them never shows stale times. setChoice decides which
 * view is on top: a described face file overrides the plain analog flag, and a face whose picture
 * cannot be loaded falls back to digital. SelectClockDialog lists two built-in entries followed by
 * the face files found in a folder, and previews the highlighted entry live.
 */
#include "zw/levelsui/clock_view.h"

#include <QDialogButtonBox>
#include <QImage>
#include <QListWidget>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "zw/levels/clock_logic.h"
#include "zw/levelsui/clock_views.h"

namespace zw::levels {

namespace fs = std::filesystem;

ClockView::ClockView(QWidget* parent) : QWidget(parent) {
    stack_ = new QStackedLayout(this);
    digital_ = new DigitalClockView(this);
    analog_ = new AnalogClockView(this);
    stack_->addWidget(digital_);
    stack_->addWidget(analog_);
}

// The earlier face picture is cleared first, so a digital choice or a failed read never keeps the
// previous picture. With an empty description the result is always true and *error is left
// untouched.
bool ClockView::setChoice(const ClockChoice& choice, std::string* error) {
    choice_ = choice;
    analog_->setFacePicture({});
    bool analog = choice.analog, ok = true;
    if (!choice.description.empty()) {
        std::string why;
        const auto face = readClockFace(choice.description, why);
        // A description that cannot be read, or one that does not describe an analog face, shows
        // digital even when the choice's analog flag is set; ok depends only on whether why ends
        // up empty.
        analog = face && face->analog();
        if (analog) {
            QImage picture(QString::fromStdString(face->picture.string()));
            if (picture.isNull()) {
                why = face->picture.string() + ": not a picture that can be read.";
                analog = false;
            } else {
                analog_->setFacePicture(picture);
            }
        }
        ok = why.empty();
        if (error) *error = why;
    }
    // The cast gives both branches of the conditional the same pointer type.
    stack_->setCurrentWidget(analog ? static_cast<QWidget*>(analog_) : digital_);
    return ok;
}

bool ClockView::showsAnalog() const {
    return stack_->currentWidget() == analog_;
}

void ClockView::setTimes(std::int64_t whiteMs, std::int64_t blackMs, bool countsDown) {
    digital_->setTimes(whiteMs, blackMs, countsDown);
    analog_->setTimes(whiteMs, blackMs, countsDown);
}

namespace {

// Item data roles start at Qt::UserRole so they stay clear of the roles Qt itself uses.
enum Role { DescriptionRole = Qt::UserRole, AnalogRole };

}  // namespace

SelectClockDialog::SelectClockDialog(const fs::path& folder, const ClockChoice& current,
                                     QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(tr("Select Clock"));
    auto* layout = new QVBoxLayout(this);
    list_ = new QListWidget(this);
    list_->setObjectName("clocks");
    layout->addWidget(list_);
    preview_ = new ClockView(this);
    preview_->setObjectName("preview");
    preview_->setMinimumSize(260, 130);
    // Fixed sample times for the preview: 330000 ms is 5:30 for white and 185000 ms is 3:05 for
    // black, counting down.
    preview_->setTimes(5 * 60 * 1000 + 30000, 3 * 60 * 1000 + 5000, true);
    layout->addWidget(preview_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    const auto add = [this](const QString& text, const fs::path& description, bool analog) {
        auto* item = new QListWidgetItem(text, list_);
        item->setData(DescriptionRole, QString::fromStdString(description.string()));
        item->setData(AnalogRole, analog);
    };
    add(tr("Digital"), {}, false);
    add(tr("Analog"), {}, true);
    std::error_code ec;
    std::vector<fs::path> found;
    // With the error_code overloads, a missing or unreadable folder ends the loop quietly, leaving
    // only the two built-in entries.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string why;
        if (it->is_regular_file() && readClockFace(it->path(), why)) found.push_back(it->path());
    }
    // Sorting by path gives a stable order whatever order the directory yields.
    std::sort(found.begin(), found.end());
    // Face files go in with analog false; setChoice takes the look from the description instead.
    for (const auto& p : found) add(QString::fromStdString(p.stem().string()), p, false);

    connect(list_, &QListWidget::currentRowChanged, this,
            [this] { preview_->setChoice(choice()); });
    // Rows 0 and 1 are the built-in Digital and Analog entries; a face file from row 2 on that
    // matches the current description overrides them. Each row change fires currentRowChanged,
    // which also draws the first preview.
    list_->setCurrentRow(current.analog ? 1 : 0);
    for (int i = 2; i < list_->count(); ++i)
        if (fs::path(list_->item(i)->data(DescriptionRole).toString().toStdString()) ==
            current.description)
            list_->setCurrentRow(i);
}

ClockChoice SelectClockDialog::choice() const {
    const QListWidgetItem* item = list_->currentItem();
    // No current item yields a default ClockChoice.
    if (!item) return {};
    return {item->data(DescriptionRole).toString().toStdString(), item->data(AnalogRole).toBool()};
}

}  // namespace zw::levels
