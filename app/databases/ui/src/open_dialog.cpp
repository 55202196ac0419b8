/*
 * Builds a file dialog for opening or creating a database, with a side panel previewing the file
 * under the cursor. DatabasePreview holds selectable labels and a tree of leading games. showFile
 * always clears them, then fills them from db::previewDatabase, but only for a regular file whose
 * preview reports no error. OpenDatabaseDialog uses Qt's own dialog, adds the preview as an extra
 * grid column, and calls showFile both on currentChanged and on edits of the file-name field.
 * shown_ keeps the two routes from previewing one path twice.
 */
#include "zw/databases_ui/open_dialog.h"

#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>

#include "zw/databases/preview.h"
#include "zw/databases_ui/dialogs.h"

namespace zw::dbui {
namespace {

// Passes the byte count, so the whole string is converted as UTF-8 even if it holds a NUL.
QString q(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

constexpr std::size_t kPreviewGames = 8;

}  // namespace

DatabasePreview::DatabasePreview(QWidget* parent) : QWidget(parent) {
    setObjectName("DatabasePreview");
    auto* form = new QFormLayout(this);
    form->setContentsMargins(6, 0, 0, 0);
    // Each label is parented to the preview, so Qt deletes it with the widget. The object name
    // lets tests find it, and the flag lets the user select its text.
    auto label = [this](const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(name);
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return l;
    };
    description_ = label("Description");
    description_->setWordWrap(true);
    created_ = label("Created");
    changed_ = label("Changed");
    count_ = label("Games");
    deleted_ = label("Deleted");
    form->addRow(tr("Description:"), description_);
    form->addRow(tr("Created:"), created_);
    form->addRow(tr("Changed:"), changed_);
    form->addRow(tr("Games:"), count_);
    form->addRow(tr("Deleted:"), deleted_);
    games_ = new QTreeWidget(this);
    games_->setObjectName("FirstGames");
    games_->setRootIsDecorated(false);
    games_->setHeaderLabels({tr("White"), tr("Black"), tr("Result"), tr("Date"), tr("Event")});
    games_->header()->setStretchLastSection(true);
    games_->setMinimumWidth(360);
    form->addRow(games_);
}

QString DatabasePreview::gamesText() const {
    return count_->text();
}

void DatabasePreview::showFile(const QString& path) {
    // Clearing first means every early return below leaves an empty panel, so a folder, a missing
    // path or a failed preview never shows the previous file's data.
    for (QLabel* l : {description_, created_, changed_, count_, deleted_}) l->clear();
    games_->clear();
    if (path.isEmpty() || !QFileInfo(path).isFile()) return;
    const db::Preview p = db::previewDatabase(path.toStdString(), kPreviewGames);
    if (p.error.failed()) return;
    auto count = [](std::uint32_t n) {
        return n == 0x7FFFFFFF ? QStringLiteral("?") : QString::number(n);
    };
    description_->setText(q(p.info.description));
    // Dates and the deleted count are set only for a Library; for other kinds those labels stay
    // empty.
    if (p.kind == db::Kind::Library) {
        created_->setText(PropertiesDialog::dateText(p.info.createdDay, p.info.createdMonth,
                                                     p.info.createdYear, p.info.createdTime));
        changed_->setText(PropertiesDialog::dateText(p.info.changedDay, p.info.changedMonth,
                                                     p.info.changedYear, p.info.changedTime));
        deleted_->setText(count(p.info.deleted));
    }
    // A long text file is still being counted: its count is not waited for.
    count_->setText(p.games >= 0 ? QString::number(p.games) : QStringLiteral("?"));
    for (const db::PreviewGame& g : p.first) {
        games_->addTopLevelItem(new QTreeWidgetItem(
            QStringList{q(g.white), q(g.black), q(g.result), q(g.date), q(g.event)}));
    }
}

OpenDatabaseDialog::OpenDatabaseDialog(Mode mode, const QString& filters, QWidget* parent)
    : QFileDialog(parent, mode == Open ? tr("Open Database") : tr("New Database"), QString(),
                  filters) {
    setObjectName("OpenDatabase");
    // The preview sits inside the dialog, which the platform's own dialog has no room for.
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(mode == Open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    setFileMode(mode == Open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    setDefaultSuffix(QStringLiteral("tdb"));
    preview_ = new DatabasePreview(this);
    // The non-native dialog's layout is a grid, and the preview takes a new column to its right
    // spanning every row. If the cast fails, the preview exists but sits in no layout.
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->addWidget(preview_, 0, grid->columnCount(), grid->rowCount(), 1);
    connect(this, &QFileDialog::currentChanged, preview_, &DatabasePreview::showFile);
    // A name typed or set by selectFile() changes no current item in the list.
    if (auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        connect(name, &QLineEdit::textChanged, this, [this](const QString& text) {
            if (text.isEmpty()) return;
            // A relative name is resolved against the shown folder, e.g. wm.pgn in /data gives
            // /data/wm.pgn; an absolute name comes back unchanged.
            const QString path = QDir(directory()).absoluteFilePath(text);
            if (path != shown_) preview_->showFile(shown_ = path);
        });
    }
    // Keeps shown_ in step with previews from the list, so a later text change naming the same
    // file does not load it again.
    connect(this, &QFileDialog::currentChanged, this,
            [this](const QString& path) { shown_ = path; });
}

}  // namespace zw::dbui
