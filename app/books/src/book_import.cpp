/*
 * Imports games from a database file into a book on a std::thread of its own. start() launches
 * run() once. run() creates its own book manager and game object, sets the maximum move number on
 * a transfol Importer, and reports progress and the final Result through onProgress and
 * onFinished. Both callbacks are called on the worker thread. cancel_ is checked in the importer's
 * pump between games, and the destructor cancels and joins so the thread never runs past the job's
 * lifetime.
 */
#include "zw/books/book_import.h"

#include "zw/component.h"
#include "zw/folianto/folianto.h"
#include "zw/transfol/import_game.h"
#include "zw/transfol/messages.h"

namespace zw::books {

BookImportJob::BookImportJob(std::string book, std::string source, int maxMoves)
    : book_(std::move(book)), source_(std::move(source)), maxMoves_(maxMoves) {}

BookImportJob::~BookImportJob() {
    cancel();
    wait();
}

void BookImportJob::start() {
    // Ignored while a thread is joinable, which includes a finished one that has not been joined
    // yet.
    if (thread_.joinable()) return;
    thread_ = std::thread([this] { run(); });
}

void BookImportJob::wait() {
    if (thread_.joinable()) thread_.join();
}

void BookImportJob::run() {
    Result result;
    ComPtr<folianto::IZWFolianto> books;
    std::unique_ptr<transfol::ImportGame> game;
    // If either object cannot be made, the result carries only a message, and onFinished is still
    // called.
    if (failed(createInstance(folianto::CLSID_ZWFolianto6, books)) || !books) {
        result.message = transfol::text::kNoBookManager;
    } else if (!(game = transfol::makePartiturGame())) {
        result.message = transfol::text::kNoGameObject;
    } else {
        transfol::Importer importer(books.get(), game.get());
        transfol::ImportOptions options;
        options.moves = maxMoves_;
        importer.setOptions(options);
        // Runs on this thread between games, so the stop needs no lock.
        importer.pump = [this, &importer] {
            if (cancel_) importer.requestStop();
        };
        importer.onProgress = [this, &importer](bool due) {
            if (due && onProgress) onProgress(importer.totals());
        };
        // A cancel that arrives before this point skips the import, and stopped is then reported
        // true.
        if (!cancel_) {
            result.ok = importer.run(book_, {source_});
            result.message = importer.message();
            result.totals.games = importer.gamesRead();
        }
        result.stopped = cancel_;
    }
    if (onFinished) onFinished(result);
}

}  // namespace zw::books
