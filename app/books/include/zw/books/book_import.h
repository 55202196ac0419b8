#pragma once
// One import of a game collection into a book on a thread of its own. The book
// manager and the game object the import uses are created on that thread and
// live there; the caller hears of progress and the end through callbacks that run
// on that thread.
#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "zw/transfol/importer.h"

namespace zw::books {

class BookImportJob {
  public:
    struct Result {
        bool ok = false;
        bool stopped = false;  // cancelled between two games
        std::string message;   // why it failed
        transfol::ImportTotals totals;
    };

    // `maxMoves`: full moves taken from each game.
    BookImportJob(std::string book, std::string source, int maxMoves);
    // Cancels and waits for the thread.
    ~BookImportJob();
    BookImportJob(const BookImportJob&) = delete;
    BookImportJob& operator=(const BookImportJob&) = delete;

    std::function<void(const transfol::ImportTotals&)> onProgress;
    std::function<void(const Result&)> onFinished;

    void start();
    // Takes effect between two games; the book is closed (and written) as after a run.
    void cancel() { cancel_ = true; }
    bool cancelled() const { return cancel_; }
    // Blocks until the thread has ended.
    void wait();

  private:
    void run();

    std::string book_;
    std::string source_;
    int maxMoves_;
    std::atomic<bool> cancel_{false};
    std::thread thread_;
};

}  // namespace zw::books
