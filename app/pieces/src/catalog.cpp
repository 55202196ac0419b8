/*
 * Builds the list of piece sets the user can choose from, and loads the one chosen.
 * discoverPieceSets scans each given folder one level deep. It takes subfolders holding wk.svg as
 * SVG sets and files whose first real line is the description header as description sets, sorts
 * them by name, and puts the built-in figurine entry first. loadPieceSet then hands each entry to
 * the loader for its kind.
 */
#include "zw/pieces/catalog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "zw/pieces/description.h"

namespace zw::pieces {
namespace {

// Description files have no fixed extension: their first line tells.
bool looksLikeDescription(const QFileInfo& info) {
    // Files larger than any description may be are refused before they are opened.
    if (!info.isFile() || info.size() > static_cast<qint64>(kMaxDescriptionBytes)) return false;
    QFile f(info.filePath());
    if (!f.open(QIODevice::ReadOnly)) return false;
    while (!f.atEnd()) {
        // readLine is capped at the line limit. Blank lines and ';' comments are skipped, and the
        // first other line decides, so a header placed after other text is not recognised.
        QByteArray line = f.readLine(kMaxLineBytes).trimmed();
        if (line.isEmpty() || line.startsWith(';')) continue;
        return line.compare("[Pieceset description]", Qt::CaseInsensitive) == 0;
    }
    return false;
}

}  // namespace

QStringList systemPieceFolders() {
    QStringList out;
    // Only folders that exist are returned.
    for (const char* dir : {"/usr/share/pychess/pieces"})
        if (QFileInfo(dir).isDir()) out << dir;
    return out;
}

std::vector<PieceSetEntry> discoverPieceSets(const QStringList& folders) {
    std::vector<PieceSetEntry> found;
    for (const QString& folder : folders) {
        QDir dir(folder);
        for (const QFileInfo& info :
             dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            if (info.isDir()) {
                // A subfolder counts as an SVG set on wk.svg alone; loadSvgSet checks the other
                // eleven files when the set is loaded.
                if (QFileInfo(QDir(info.filePath()).filePath("wk.svg")).isFile())
                    found.push_back({info.fileName(), SetKind::Svg, info.filePath()});
            } else if (looksLikeDescription(info)) {
                found.push_back({info.completeBaseName(), SetKind::Description, info.filePath()});
            }
        }
    }
    // stable_sort keeps the folder order for names that are equal without case, so two "Alpha"
    // sets stay in the order of `folders`. The figurine entry is inserted only after sorting,
    // which keeps it first.
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    found.insert(found.begin(), {QStringLiteral("DejaVu Sans figurines"), SetKind::Figurine,
                                 QStringLiteral("DejaVu Sans")});
    return found;
}

std::unique_ptr<PieceSet> loadPieceSet(const PieceSetEntry& entry, QString* error) {
    switch (entry.kind) {
        case SetKind::Figurine:
            return makeFigurineSet(entry.path);
        case SetKind::Svg:
            return loadSvgSet(entry.path, error);
        case SetKind::Description:
            return loadDescriptionSet(entry.path, error);
    }
    // Reached only for a kind value outside the enum.
    return nullptr;
}

}  // namespace zw::pieces
