#pragma once
// The sets on offer: the built-in figurines, description files and SVG folders
// found under the given folders (the program's bitmap folder, the folders of
// other Debian packages). Found at run time, so nothing third-party is shipped.
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "zw/pieces/piece_set.h"

namespace zw::pieces {

enum class SetKind { Figurine, Svg, Description };

struct PieceSetEntry {
    QString name;
    SetKind kind = SetKind::Figurine;
    QString path;  // folder (Svg), file (Description), font family (Figurine)
};

// Folders of other packages that hold piece sets, where present.
QStringList systemPieceFolders();

// The built-in set first, then what `folders` hold (one level deep), by name.
std::vector<PieceSetEntry> discoverPieceSets(const QStringList& folders);

std::unique_ptr<PieceSet> loadPieceSet(const PieceSetEntry& entry, QString* error);

}  // namespace zw::pieces
