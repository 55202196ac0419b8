// The frame's own option pages: the three settings records, the directory
// table and the background.
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "background_area.h"
#include "main_frame.h"
#include "options_dialog.h"

namespace zw::frame {
namespace {

// A page of yes/no bytes and choices of one settings record.
class RecordPage : public OptionsPage {
  public:
    // record_ may be null: the controls are still built, shown unchecked, at index 0 or at 0, and
    // apply writes nothing.
    RecordPage(CConfigItem* record, QWidget* parent) : OptionsPage(parent), record_(record) {
        form_ = new QFormLayout(this);
    }
    // With bit 0 the box stands for the whole byte, so any non-zero value checks it and applying
    // writes 1 or 0. With a mask, only that bit is read and set: a byte of 0x05 with mask 4 shows
    // checked, and unchecking writes 0x01.
    void check(std::size_t byte, const QString& text, std::uint8_t bit = 0) {
        auto* box = new QCheckBox(text, this);
        box->setObjectName(bit ? QStringLiteral("%1.%2.%3").arg(name()).arg(byte).arg(bit)
                               : QStringLiteral("%1.%2").arg(name()).arg(byte));
        const std::uint8_t v = record_ ? record_->byte(byte) : 0;
        box->setChecked(bit ? (v & bit) != 0 : v != 0);
        form_->addRow(box);
        // The byte is read again at apply time rather than captured now, so boxes sharing one byte
        // each change only their own bit on top of the earlier boxes' writes.
        applies_.push_back([this, box, byte, bit] {
            if (!record_) return;
            const std::uint8_t v = record_->byte(byte);
            if (bit)
                record_->setByte(byte, box->isChecked() ? (v | bit) : (v & ~bit));
            else
                record_->setByte(byte, box->isChecked() ? 1 : 0);
        });
    }
    void choice(std::size_t byte, const QString& label, const QStringList& items) {
        auto* combo = new QComboBox(this);
        combo->setObjectName(QStringLiteral("%1.%2").arg(name()).arg(byte));
        combo->addItems(items);
        // A stored value past the list shows its last entry: a stored 5 with two items selects
        // index 1.
        combo->setCurrentIndex(record_ ? std::min<int>(record_->byte(byte), items.size() - 1) : 0);
        form_->addRow(label, combo);
        applies_.push_back([this, combo, byte] {
            if (record_) record_->setByte(byte, static_cast<std::uint8_t>(combo->currentIndex()));
        });
    }
    void slider(std::size_t byte, const QString& label, int max) {
        auto* s = new QSlider(Qt::Horizontal, this);
        s->setObjectName(QStringLiteral("%1.%2").arg(name()).arg(byte));
        s->setRange(0, max);
        // Values above max show at max, for example a stored 150 with max 100; applying then
        // writes 100 back.
        s->setValue(record_ ? std::min<int>(record_->byte(byte), max) : 0);
        form_->addRow(label, s);
        applies_.push_back([this, s, byte] {
            if (record_) record_->setByte(byte, static_cast<std::uint8_t>(s->value()));
        });
    }
    // Writes run in the order the controls were added, which is also their order on the page.
    void apply() override {
        for (auto& f : applies_) f();
    }

  private:
    // Controls are named "<record>.<byte>[.<bit>]" for tests and customisation.
    QString name() const {
        // With a null record the controls get names such as ".3", with nothing before the dot.
        return record_ ? QString::fromStdString(record_->valueName()) : QString();
    }

    CConfigItem* record_;
    QFormLayout* form_;
    std::vector<std::function<void()>> applies_;
};

class GeneralPage : public RecordPage {
  public:
    GeneralPage(CConfigGeneral* g, QWidget* parent) : RecordPage(g, parent), general_(g) {
        using G = CConfigGeneral;
        check(G::ShowAnnotations, tr("Show &annotations"));
        // The next three boxes share one byte with masks 1, 2 and 4, and each changes only its own
        // bit.
        check(G::BoardOptions, tr("&Highlight last move"), 1);
        check(G::BoardOptions, tr("Smart move"), 2);
        check(G::BoardOptions, tr("Teacher"), 4);
        check(G::MouseWheel, tr("Mouse wheel steps through the game"));
        check(G::AutosaveLastGame, tr("&Autosave last game"));
        check(G::ShortNotation, tr("&Short notation"));
        check(G::Figurines, tr("&Figurines"));
        check(G::ShowOpeningName, tr("Show &opening name"));
        check(G::Sound, tr("&Sound"));
        check(G::Speech, tr("&Speech!"));
        slider(G::AnimationSpeed, tr("Animation speed:"), 100);
        letters_ = new QLineEdit(this);
        letters_->setObjectName(QStringLiteral("PieceLetters"));
        // The cap stops typing past the letter count; a shorter entry is still possible and apply
        // ignores it.
        letters_->setMaxLength(static_cast<int>(G::PIECE_LETTER_COUNT));
        letters_->setText(g ? QString::fromLatin1(g->pieceLetters().c_str()) : QString());
        letters_->setToolTip(tr("Seven letters: none, pawn, knight, bishop, rook, queen, king"));
        // The layout is the QFormLayout that the RecordPage constructor set, which makes this cast
        // valid and puts the row between the checks.
        static_cast<QFormLayout*>(layout())->addRow(tr("Piece letters:"), letters_);
        check(G::InsertScoreDepth, tr("Insert score/depth"));
        check(G::InsertMainline, tr("Insert mainline"));
        check(G::InsertTime, tr("Insert time"));
        check(G::ShowAbsoluteScore, tr("Show absolute score"));
    }
    void apply() override {
        // The record's controls are applied first, so an invalid letters entry leaves them written
        // and rejects only the letters.
        RecordPage::apply();
        if (!general_) return;
        // Letters are single bytes of the record: only printable ASCII fits.
        const QByteArray text = letters_->text().toLatin1();
        // Any other length, for example six letters, leaves the stored letters unchanged; so does
        // a single character outside 0x20 to 0x7e.
        if (text.size() != static_cast<int>(CConfigGeneral::PIECE_LETTER_COUNT)) return;
        for (char c : text)
            if (c < 0x20 || c > 0x7e) return;
        // Each letter goes to its own byte, starting at PieceLetters, in the order the tooltip
        // lists them.
        for (int i = 0; i < text.size(); ++i)
            general_->setByte(CConfigGeneral::PieceLetters + static_cast<std::size_t>(i),
                              static_cast<std::uint8_t>(text[i]));
    }

  private:
    CConfigGeneral* general_;
    QLineEdit* letters_;
};

class DirectoriesPage : public OptionsPage {
  public:
    DirectoriesPage(CDefaultDirectories* dirs, QWidget* parent) : OptionsPage(parent), dirs_(dirs) {
        auto* form = new QFormLayout(this);
        // Without a directory table the page stays empty and apply returns at once.
        if (!dirs_) return;
        for (int n = 0; n < CDefaultDirectories::Count; ++n) {
            const QString key = QString::fromLatin1(CDefaultDirectories::key(n));
            auto* edit = new QLineEdit(QString::fromStdString(dirs_->directory(n)), this);
            edit->setObjectName(key);
            auto* row = new QHBoxLayout;
            row->addWidget(edit, 1);
            // Fixed rows are never added to edits_, so apply cannot write them.
            if (CDefaultDirectories::isFixed(n)) {
                // Program folders go with the program: shown, not changed.
                edit->setReadOnly(true);
            } else {
                auto* browse = new QPushButton(tr("..."), this);
                browse->setMaximumWidth(32);
                connect(browse, &QPushButton::clicked, this, [this, edit] {
                    const QString d =
                        QFileDialog::getExistingDirectory(this, tr("Folder"), edit->text());
                    // A cancelled folder dialog returns an empty string, which leaves the text as
                    // it was.
                    if (!d.isEmpty()) edit->setText(d);
                });
                row->addWidget(browse);
                edits_.emplace_back(key, edit);
            }
            form->addRow(key + QLatin1Char(':'), row);
        }
    }
    void apply() override {
        if (!dirs_) return;
        for (const auto& [key, edit] : edits_) {
            // Trimming and cleaning turn " /data/games/ " into "/data/games" before it is
            // compared.
            const std::string path = QDir::cleanPath(edit->text().trimmed()).toStdString();
            // A cleared field keeps the old folder, and an unchanged one is not written again.
            if (path.empty() || path == dirs_->directory(key.toStdString())) continue;
            dirs_->setDirectory(key.toStdString(), path);
        }
    }

  private:
    CDefaultDirectories* dirs_;
    std::vector<std::pair<QString, QLineEdit*>> edits_;
};

class BackgroundPage : public OptionsPage {
  public:
    BackgroundPage(BackgroundArea* area, const QString& layoutDir, QWidget* parent)
        : OptionsPage(parent), area_(area), colour_(area->colour()) {
        auto* form = new QFormLayout(this);
        auto* colourButton = new QPushButton(tr("Color..."), this);
        colourButton->setObjectName(QStringLiteral("ColourButton"));
        connect(colourButton, &QPushButton::clicked, this, [this] {
            // A negative value has no channels to unpack, so the dialog starts from the palette's
            // dark colour instead.
            const QColor c = QColorDialog::getColor(
                colour_ < 0 ? palette().color(QPalette::Dark)
                            : QColor(colour_ & 0xFF, (colour_ >> 8) & 0xFF, (colour_ >> 16) & 0xFF),
                this);
            // Packed with red in the low byte: red 255, green 128, blue 0 gives 0x0080FF. A
            // cancelled dialog returns an invalid colour and keeps the old value.
            if (c.isValid()) colour_ = c.red() | c.green() << 8 | c.blue() << 16;
        });
        form->addRow(tr("Colour:"), colourButton);
        wallpaper_ = new QComboBox(this);
        wallpaper_->setObjectName(QStringLiteral("Wallpaper"));
        // The "(none)" entry carries an empty path, which apply passes on as the wallpaper.
        wallpaper_->addItem(tr("(none)"), QString());
        for (const QFileInfo& f :
             QDir(layoutDir).entryInfoList({QStringLiteral("*.bmp"), QStringLiteral("*.png")}))
            wallpaper_->addItem(f.completeBaseName(), f.absoluteFilePath());
        // A current wallpaper from outside layoutDir gets its own entry so that it can be shown as
        // selected.
        if (!area_->wallpaper().isEmpty() && wallpaper_->findData(area_->wallpaper()) < 0)
            wallpaper_->addItem(QFileInfo(area_->wallpaper()).completeBaseName(),
                                area_->wallpaper());
        // findData returns -1 when the wallpaper is not listed, and max turns that into the
        // "(none)" entry.
        wallpaper_->setCurrentIndex(std::max(0, wallpaper_->findData(area_->wallpaper())));
        auto* browse = new QPushButton(tr("Browse..."), this);
        connect(browse, &QPushButton::clicked, this, [this, layoutDir] {
            const QString f = QFileDialog::getOpenFileName(this, tr("Wallpaper"), layoutDir,
                                                           tr("Pictures (*.bmp *.png *.jpg)"));
            if (f.isEmpty()) return;
            wallpaper_->addItem(QFileInfo(f).completeBaseName(), f);
            wallpaper_->setCurrentIndex(wallpaper_->count() - 1);
        });
        form->addRow(tr("Wallpaper:"), wallpaper_);
        form->addRow(QString(), browse);
        mode_ = new QComboBox(this);
        mode_->setObjectName(QStringLiteral("WallpaperMode"));
        mode_->addItems({tr("Tile"), tr("Center"), tr("Stretch")});
        // The index is cast to and from shell::WallpaperMode, so the entries must keep the enum's
        // order.
        mode_->setCurrentIndex(static_cast<int>(area_->mode()));
        form->addRow(tr("Display:"), mode_);
    }
    void setColour(std::int32_t colour) { colour_ = colour; }
    void apply() override {
        // Colour, picture and display mode are handed over together in one call, even when only
        // one of them changed.
        area_->setBackgroundSpec(colour_, wallpaper_->currentData().toString(),
                                 static_cast<shell::WallpaperMode>(mode_->currentIndex()));
    }

  private:
    BackgroundArea* area_;
    std::int32_t colour_;
    QComboBox* wallpaper_;
    QComboBox* mode_;
};

}  // namespace

OptionsPage* makeGeneralPage(const FrameContext& ctx, QWidget* parent) {
    // Without a config the page is built with a null record, shown at defaults, and applies
    // nothing.
    return new GeneralPage(ctx.config ? ctx.config->find<CConfigGeneral>() : nullptr, parent);
}

OptionsPage* makeEnginePage(const FrameContext& ctx, QWidget* parent) {
    using B = CConfigBrain;
    auto* page = new RecordPage(ctx.config ? ctx.config->find<CConfigBrain>() : nullptr, parent);
    page->check(B::PermanentBrain, QObject::tr("&Permanent brain"));
    page->check(B::TranspositionTables, QObject::tr("&Transposition tables"));
    page->check(B::UserBook, QObject::tr("&User book"));
    page->check(B::UserBookPriority, QObject::tr("Use&r book has priority"));
    // Only bit 1 of the book options byte is edited here; its other bits are kept.
    page->check(B::BookOptions, QObject::tr("The program chooses the book moves"), 1);
    page->check(B::IgnoreFiftyMoves, QObject::tr("Ignore &50 moves rule"));
    page->check(B::UseEndgameDatabases, QObject::tr("Use endgame databases"));
    return page;
}

OptionsPage* makeViewsPage(const FrameContext& ctx, QWidget* parent) {
    using V = CConfigViews;
    auto* page = new RecordPage(ctx.config ? ctx.config->find<CConfigViews>() : nullptr, parent);
    // The chosen index is stored as the byte, so each record value follows the order of these
    // items.
    page->choice(V::HistogramStyle, QObject::tr("Histogram:"),
                 {QObject::tr("Line"), QObject::tr("Bars")});
    page->choice(V::HistogramView, QObject::tr("Scores seen by:"),
                 {QObject::tr("White"), QObject::tr("Black")});
    page->choice(V::EngineOutputLines, QObject::tr("Engine lines:"),
                 {QObject::tr("None"), QObject::tr("Best only"), QObject::tr("All")});
    page->check(V::ShowThinkingOnPlayersTurn, QObject::tr("Show &thinking during player's turn"));
    page->check(V::CurrentMove, QObject::tr("&Current move"));
    return page;
}

OptionsPage* makeDirectoriesPage(const FrameContext& ctx, QWidget* parent) {
    return new DirectoriesPage(ctx.directories, parent);
}

OptionsPage* makeBackgroundPage(BackgroundArea* area, const QString& layoutDir, QWidget* parent) {
    return new BackgroundPage(area, layoutDir, parent);
}

}  // namespace zw::frame
