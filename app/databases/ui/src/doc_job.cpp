/*
 * Runs one piece of work at a time on a std::thread and emits finished on the object's own thread.
 * A generation counter, raised by each start and stop, makes the queued end of a stopped or
 * replaced run do nothing.
 */
#include "zw/databases_ui/doc_job.h"

namespace zw::dbui {

DocJob::DocJob(QObject* parent) : QObject(parent) {}

DocJob::~DocJob() {
    stop();
}

void DocJob::start(std::function<void(DocJob&)> work) {
    stop();
    cancel_ = false;
    running_ = true;
    const unsigned generation = ++generation_;
    // The work gets this job so it can call report() and cancelled().
    thread_ = std::thread([this, work = std::move(work), generation] {
        work(*this);
        // Queued: the window sees the end on its own thread, after the work's reports.
        QMetaObject::invokeMethod(
            this,
            [this, generation] {
                if (generation != generation_) return;
                if (thread_.joinable()) thread_.join();
                running_ = false;
                emit finished();
            },
            Qt::QueuedConnection);
    });
}

void DocJob::stop() {
    cancel_ = true;
    // Joins the running work; cancel_ is set first so work that checks cancelled() ends early.
    if (thread_.joinable()) thread_.join();
    ++generation_;
    running_ = false;
}

}  // namespace zw::dbui
