/*
 * Lists a DatabaseDoc's games as a table of game pointers in rows_, loading a row's texts only
 * when the view asks for them and caching up to 256 rows. Without a position filter, rows come in
 * growing batches on the GUI thread through canFetchMore and fetchMore. A position search or a
 * sort instead runs a Request on a DocJob worker that scans the whole document, and the job's
 * finished handler swaps the finished list in. Every document call takes doc_.access() so list
 * work, row loading and an export worker take turns, and held_ blocks document reads while the
 * window runs a held operation.
 */
#include "zw/databases_ui/games_model.h"

#include <QApplication>
#include <QCursor>
#include <algorithm>

#include "zw/databases_ui/doc_job.h"
#include "zw/partitur/partitur.h"

namespace zw::dbui {
namespace {

// Least recently added entries go first when the cache is full.
constexpr std::size_t kCacheRows = 256;

QString q(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace

// What a worker computes: every game passing the filter (and the position, when
// one is set), ordered by a column when one is given.
struct GamesModel::Request {
    db::Kind kind = db::Kind::Pgn;
    std::string fen;
    // -1 keeps document order.
    int column = -1;
    Qt::SortOrder order = Qt::AscendingOrder;
    std::vector<TAVXDBPTR> rows;  // the result
    QString error;
    // Set only when the worker ran to the end without being cancelled.
    bool done = false;
};

GamesModel::GamesModel(db::DatabaseDoc& doc, QObject* parent)
    : QAbstractTableModel(parent),
      doc_(doc),
      columns_(columnNames(doc.kind())),
      game_(std::make_unique<CPartitur>()),
      job_(new DocJob(this)) {
    connect(job_, &DocJob::finished, this, [this] {
        // A cancelled or replaced request leaves done false and is ignored. A finished one
        // replaces the whole list and marks it complete so fetchMore adds nothing.
        if (!current_ || !current_->done) return;
        const auto request = std::move(current_);
        beginResetModel();
        rows_ = std::move(request->rows);
        cache_.clear();
        complete_ = true;
        searchError_ = request->error;
        endResetModel();
        emit listReady();
    });
}

GamesModel::~GamesModel() {
    job_->stop();
}

QStringList GamesModel::columnNames(db::Kind kind) {
    if (kind == db::Kind::Epd) return {tr("FEN"), tr("Opcodes")};
    // Nine columns in the order gameTexts produces them; EPD documents have two.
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
    // Row headers count from 1.
    if (o == Qt::Vertical) return section + 1;
    return section < columns_.size() ? columns_[section] : QStringLiteral("??");
}

bool GamesModel::canFetchMore(const QModelIndex& parent) const {
    // No batches while the list is complete, held, or replaced by background work.
    return !parent.isValid() && !complete_ && !held_ && !working();
}

void GamesModel::fetchMore(const QModelIndex& parent) {
    if (parent.isValid()) return;
    // Batches grow with the list: a jump to the end of a large collection then
    // takes a few insertions into the view instead of one per thousand rows.
    const int rows = static_cast<int>(rows_.size());
    // Example: with 5000 rows listed and kBatch at most 5000, the next fetch asks for up to 10000.
    fillTo(rows + std::max(kBatch, rows));
}

bool GamesModel::working() const {
    return job_->running();
}

void GamesModel::stopWork() {
    job_->stop();
}

void GamesModel::setHeld(bool held) {
    held_ = held;
}

void GamesModel::fillTo(int wanted) {
    // A position search lists its games when it ends.
    if (complete_ || held_ || working() || !doc_.positionFilter().empty() ||
        static_cast<int>(rows_.size()) >= wanted)
        return;
    // The wait cursor shows only when more than one row is wanted.
    const bool wait = wanted - static_cast<int>(rows_.size()) > 1;
    if (wait) QApplication::setOverrideCursor(Qt::WaitCursor);
    std::vector<TAVXDBPTR> found;
    const std::size_t missing = static_cast<std::size_t>(wanted) - rows_.size();
    int rc;
    {
        std::lock_guard lock(doc_.access());
        // Continues after the last listed pointer, or from the start when empty.
        rc = doc_.findMany(true, rows_.empty() ? 0 : rows_.back(), missing, found);
        // Fewer games than asked means the index ran out. Any result other than TAVX_OK marks the
        // list complete; only negative ones record an error message.
        if (rc == TAVX_OK && found.size() < missing) rc = TAVX_END_OF_INDEX;
        if (rc < 0) searchError_ = q(doc_.lastError().message());
    }
    if (rc != TAVX_OK) complete_ = true;
    if (!found.empty()) {
        const int first = static_cast<int>(rows_.size());
        beginInsertRows({}, first, first + static_cast<int>(found.size()) - 1);
        rows_.insert(rows_.end(), found.begin(), found.end());
        endInsertRows();
    }
    if (wait) QApplication::restoreOverrideCursor();
}

// Clears the list and cache, then refills synchronously or, with a position filter, starts a
// worker; the old list disappears at once in both cases.
void GamesModel::restart() {
    job_->stop();
    beginResetModel();
    rows_.clear();
    cache_.clear();
    complete_ = false;
    searchError_.clear();
    endResetModel();
    if (doc_.positionFilter().empty()) {
        fillTo(kBatch);
        return;
    }
    auto request = std::make_shared<Request>();
    request->fen = doc_.positionFilter();
    startWork(request);
}

void GamesModel::sort(int column, Qt::SortOrder order) {
    // Ignored for unknown columns and while held. The current rows stay visible until the sorted
    // list replaces them.
    if (column < 0 || column >= columns_.size() || held_) return;
    auto request = std::make_shared<Request>();
    request->fen = doc_.positionFilter();
    request->column = column;
    request->order = order;
    startWork(request);
}

void GamesModel::startWork(std::shared_ptr<Request> request) {
    request->kind = doc_.kind();
    db::DatabaseDoc& doc = doc_;
    // The previous job is joined before current_ changes, so its result can never be taken for the
    // new request.
    job_->stop();
    current_ = request;
    job_->start([request, &doc](DocJob& job) {
        CPartitur game;
        // Held for one step at a time: the window paints rows in between.
        auto load = [&](TAVXDBPTR p) {
            std::lock_guard lock(doc.access());
            return doc.loadGame(p, game);
        };
        std::vector<TAVXDBPTR> page;
        TAVXDBPTR after = 0;
        for (;;) {
            if (job.cancelled()) return;
            page.clear();
            int rc;
            {
                std::lock_guard lock(doc.access());
                // Reads pointers in pages of 1024, each page starting after the last pointer of
                // the one before.
                rc = doc.findMany(true, after, 1024, page);
                if (rc < 0) request->error = q(doc.lastError().message());
            }
            if (rc != TAVX_OK || page.empty()) break;
            after = page.back();
            for (TAVXDBPTR p : page) {
                if (job.cancelled()) return;
                // With a position, a game is kept only if it loads and reaches that position.
                if (request->fen.empty() || (load(p) && db::reachesPosition(game, request->fen)))
                    request->rows.push_back(p);
            }
        }
        if (request->column >= 0) {
            std::vector<std::pair<QString, TAVXDBPTR>> keyed;
            keyed.reserve(request->rows.size());
            for (TAVXDBPTR p : request->rows) {
                if (job.cancelled()) return;
                // A game that fails to load sorts under an empty key.
                const QStringList texts = load(p) ? gameTexts(game, request->kind) : QStringList();
                keyed.emplace_back(texts.value(request->column), p);
            }
            const bool ascending = request->order == Qt::AscendingOrder;
            // A stable sort keeps document order among equal keys; localeAwareCompare orders the
            // texts by the user's locale.
            std::stable_sort(keyed.begin(), keyed.end(), [ascending](const auto& a, const auto& b) {
                const int c = QString::localeAwareCompare(a.first, b.first);
                return ascending ? c < 0 : c > 0;
            });
            for (std::size_t i = 0; i < keyed.size(); ++i) request->rows[i] = keyed[i].second;
        }
        request->done = true;
    });
}

// 0 for rows outside the list.
TAVXDBPTR GamesModel::pointer(int row) const {
    return row >= 0 && row < static_cast<int>(rows_.size()) ? rows_[static_cast<std::size_t>(row)]
                                                            : 0;
}

// Linear search; -1 when the pointer is not listed.
int GamesModel::rowOf(TAVXDBPTR pointer) const {
    const auto it = std::find(rows_.begin(), rows_.end(), pointer);
    return it == rows_.end() ? -1 : static_cast<int>(it - rows_.begin());
}

QStringList GamesModel::gameTexts(CPartitur& g, db::Kind kind) {
    QStringList texts;
    if (kind == db::Kind::Epd) {
        std::string fen, comment;
        g.get_Position(&fen);
        g.get_Comment(&comment);
        texts << q(fen) << q(comment);
        return texts;
    }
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
        // A player with a rating shows as "name (rating)".
        return elo.empty() ? q(name) : QStringLiteral("%1 (%2)").arg(q(name), q(elo));
    };
    static const char* const results[] = {"*", "1-0", "0-1", "1/2-1/2"};
    texts << q(event) << q(site) << q(date) << q(round) << player(white, welo)
          << player(black, belo) << results[result >= 0 && result <= 3 ? result : 0] << q(opening)
          << q(comment).left(200);
    return texts;
}

QStringList GamesModel::rowTexts(int row) const {
    const TAVXDBPTR p = pointer(row);
    // Linear search of the cache.
    for (const auto& [cached, texts] : cache_)
        if (cached == p) return texts;
    // The document belongs to another operation now; the row shows later.
    if (held_) return QStringList();
    QStringList texts;
    bool loaded = false;
    // Rows load into the shared game_ object, reused for every row.
    if (p) {
        std::lock_guard lock(doc_.access());
        loaded = doc_.loadGame(p, *game_);
    }
    if (!loaded) {
        // A game that fails to load shows "-----" in each column; that placeholder is cached too.
        for (int i = 0; i < columns_.size(); ++i) texts << QStringLiteral("-----");
    } else {
        texts = gameTexts(*game_, doc_.kind());
    }
    if (cache_.size() >= kCacheRows) cache_.erase(cache_.begin());
    cache_.emplace_back(p, texts);
    return texts;
}

QVariant GamesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole) return {};
    const QStringList texts = rowTexts(index.row());
    // Columns past the row's texts show empty.
    return index.column() < texts.size() ? texts[index.column()] : QString();
}

}  // namespace zw::dbui
