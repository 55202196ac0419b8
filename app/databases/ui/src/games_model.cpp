#include "zw/databases_ui/games_model.h"

#include <QApplication>
#include <QCursor>
#include <algorithm>
#include <limits>

#include "zw/partitur/partitur.h"

namespace zw::dbui {
namespace {

constexpr std::size_t kCacheRows = 256;

QString q(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace

GamesModel::GamesModel(db::DatabaseDoc& doc, QObject* parent)
    : QAbstractTableModel(parent),
      doc_(doc),
      columns_(columnNames(doc.kind())),
      game_(std::make_unique<CPartitur>()) {}

GamesModel::~GamesModel() = default;

QStringList GamesModel::columnNames(db::Kind kind) {
    if (kind == db::Kind::Epd) return {tr("FEN"), tr("Opcodes")};
    return {tr("Event"), tr("Site"),   tr("Date"),    tr("Round"),  tr("White"),
            tr("Black"), tr("Result"), tr("Opening"), tr("Comment")};
}

int GamesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int GamesModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant GamesModel::headerData(int section, Qt::Orientation o, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (o == Qt::Vertical) return section + 1;
    return section < columns_.size() ? columns_[section] : QStringLiteral("??");
}

bool GamesModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && !complete_;
}

void GamesModel::fetchMore(const QModelIndex& parent) {
    if (parent.isValid()) return;
    // Batches grow with the list: a jump to the end of a large collection then
    // takes a few insertions into the view instead of one per thousand rows.
    const int rows = static_cast<int>(rows_.size());
    fillTo(rows + std::max(kBatch, rows));
}

void GamesModel::fillTo(int wanted) {
    if (complete_ || static_cast<int>(rows_.size()) >= wanted) return;
    const bool wait = wanted - static_cast<int>(rows_.size()) > 1;
    if (wait) QApplication::setOverrideCursor(Qt::WaitCursor);
    std::vector<TAVXDBPTR> found;
    int rc;
    const std::size_t missing = static_cast<std::size_t>(wanted) - rows_.size();
    if (doc_.positionFilter().empty()) {
        // Pointers only: the search hands them over in one call per batch.
        rc = doc_.findMany(true, rows_.empty() ? 0 : rows_.back(), missing, found);
        if (rc == TAVX_OK && found.size() < missing) rc = TAVX_END_OF_INDEX;
    } else {
        if (rows_.empty()) {
            rc = doc_.findFirst(true);
        } else {
            rc = doc_.setCurrentPointer(rows_.back());
            if (rc == TAVX_OK) rc = doc_.findNext(true);
        }
        while (rc == TAVX_OK) {
            if (doc_.matchesPosition()) {
                TAVXDBPTR p = 0;
                doc_.currentPointer(p);
                found.push_back(p);
                if (found.size() >= missing) break;
            }
            rc = doc_.findNext(true);
        }
    }
    if (rc != TAVX_OK) {
        complete_ = true;
        if (rc < 0) searchError_ = q(doc_.lastError().message());
    }
    if (!found.empty()) {
        const int first = static_cast<int>(rows_.size());
        beginInsertRows({}, first, first + static_cast<int>(found.size()) - 1);
        rows_.insert(rows_.end(), found.begin(), found.end());
        endInsertRows();
    }
    if (wait) QApplication::restoreOverrideCursor();
}

void GamesModel::restart() {
    beginResetModel();
    rows_.clear();
    cache_.clear();
    complete_ = false;
    searchError_.clear();
    endResetModel();
    fillTo(kBatch);
}

TAVXDBPTR GamesModel::pointer(int row) const {
    return row >= 0 && row < static_cast<int>(rows_.size()) ? rows_[static_cast<std::size_t>(row)]
                                                            : 0;
}

int GamesModel::rowOf(TAVXDBPTR pointer) const {
    const auto it = std::find(rows_.begin(), rows_.end(), pointer);
    return it == rows_.end() ? -1 : static_cast<int>(it - rows_.begin());
}

QStringList GamesModel::rowTexts(int row) const {
    const TAVXDBPTR p = pointer(row);
    for (const auto& [cached, texts] : cache_)
        if (cached == p) return texts;
    QStringList texts;
    CPartitur& g = *game_;
    if (!p || !doc_.loadGame(p, g)) {
        for (int i = 0; i < columns_.size(); ++i) texts << QStringLiteral("-----");
    } else if (doc_.kind() == db::Kind::Epd) {
        std::string fen, comment;
        g.get_Position(&fen);
        g.get_Comment(&comment);
        texts << q(fen) << q(comment);
    } else {
        std::string event, site, date, round, white, black, welo, belo, opening, comment;
        std::int16_t result = 0;
        g.get_Event(&event);
        g.get_Site(&site);
        g.get_Date(&date);
        g.get_Round(&round);
        g.get_White(&white);
        g.get_Black(&black);
        g.get_WhiteELO(&welo);
        g.get_BlackELO(&belo);
        g.get_Result(&result);
        g.get_Opening(&opening);
        g.get_Comment(&comment);
        auto player = [](const std::string& name, const std::string& elo) {
            return elo.empty() ? q(name) : QStringLiteral("%1 (%2)").arg(q(name), q(elo));
        };
        static const char* const results[] = {"*", "1-0", "0-1", "1/2-1/2"};
        texts << q(event) << q(site) << q(date) << q(round) << player(white, welo)
              << player(black, belo) << results[result >= 0 && result <= 3 ? result : 0]
              << q(opening) << q(comment).left(200);
    }
    if (cache_.size() >= kCacheRows) cache_.erase(cache_.begin());
    cache_.emplace_back(p, texts);
    return texts;
}

QVariant GamesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole) return {};
    const QStringList texts = rowTexts(index.row());
    return index.column() < texts.size() ? texts[index.column()] : QString();
}

void GamesModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= columns_.size()) return;
    fillTo(std::numeric_limits<int>::max());
    std::vector<std::pair<QString, TAVXDBPTR>> keyed;
    keyed.reserve(rows_.size());
    for (int r = 0; r < static_cast<int>(rows_.size()); ++r) {
        // The texts without filling the cache that the visible rows use.
        QStringList texts = rowTexts(r);
        cache_.clear();
        keyed.emplace_back(texts.value(column), rows_[static_cast<std::size_t>(r)]);
    }
    std::stable_sort(keyed.begin(), keyed.end(), [order](const auto& a, const auto& b) {
        const int c = QString::localeAwareCompare(a.first, b.first);
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    emit layoutAboutToBeChanged();
    for (std::size_t i = 0; i < keyed.size(); ++i) rows_[i] = keyed[i].second;
    emit layoutChanged();
}

}  // namespace zw::dbui
