/*
 * Uploads files to an FTP server on a background thread using libcurl. put queues a remote name
 * with its contents. A queued name that is not yet sent has its contents replaced in place, so the
 * newest version is sent once. The worker thread takes jobs in order and uploads each with one
 * reused curl handle. It counts successes and failures under the same mutex and reports failures
 * through the callback. flush blocks until the queue is empty and no upload is running; the
 * destructor drops queued jobs, lets the running one finish and joins the thread.
 */
#include "zw/tnx/ftp_upload.h"

#include <curl/curl.h>

#include <charconv>
#include <cstring>

namespace zw::tnx {

// Reads "host" or "host:port": "box:2121" gives host "box" and port 2121, "box" gives port 21. A
// port that is not a whole number from 1 to 65535, a host shorter than 3 characters or an empty
// host ("::21") is rejected. The last colon is the one split on.
bool parseFtpHost(const std::string& text, FtpTarget& out) {
    if (text.size() < 3) return false;
    out.host = text;
    out.port = 21;
    if (const auto colon = text.rfind(':'); colon != std::string::npos) {
        int port = 0;
        const char* b = text.data() + colon + 1;
        const char* e = text.data() + text.size();
        auto [p, ec] = std::from_chars(b, e, port);
        if (ec != std::errc() || p != e || port < 1 || port > 65535) return false;
        out.host = text.substr(0, colon);
        out.port = port;
    }
    return !out.host.empty();
}

namespace {

// The read position inside one job's contents; it lives on the worker's stack for exactly one
// upload.
struct Source {
    const std::string* data;
    std::size_t pos = 0;
};

// libcurl's read callback: copies as many bytes as fit from the current position and returns 0
// once all are sent, which curl takes as the end of the file.
std::size_t readChunk(char* buffer, std::size_t size, std::size_t count, void* user) {
    auto* s = static_cast<Source*>(user);
    const std::size_t n = std::min(size * count, s->data->size() - s->pos);
    std::memcpy(buffer, s->data->data() + s->pos, n);
    s->pos += n;
    return n;
}

// Path segments are percent-encoded so that no name changes the request.
std::string urlPath(const std::string& dir, const std::string& name) {
    // A slash is put between directory and name only when the directory lacks one.
    std::string path = dir;
    if (path.empty() || path.back() != '/') path += '/';
    path += name;
    std::string out;
    for (unsigned char c : path) {
        // Letters, digits and "/.-_~" stay as written; every other byte, '%' and space included,
        // becomes %XX. For example "up" and "a b.pgn" give "/up/a%20b.pgn".
        if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        }
    }
    // The path always starts with '/' so that it joins directly to "host:port".
    if (out.empty() || out[0] != '/') out.insert(0, "/");
    return out;
}

}  // namespace

FtpUploader::FtpUploader(FtpTarget target, Report report)
    : target_(std::move(target)), report_(std::move(report)) {
    // curl_global_init must run before the worker makes its handle.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    worker_ = std::thread([this] { run(); });
}

FtpUploader::~FtpUploader() {
    {
        std::lock_guard lock(m_);
        quit_ = true;
        // Jobs not yet started are dropped, so a flush is needed before destruction if every file
        // must arrive.
        queue_.clear();
    }
    cv_.notify_all();
    // Waits for an upload in progress to end, which may take up to the 120 s transfer timeout.
    worker_.join();
}

void FtpUploader::put(const std::string& remoteName, std::string contents) {
    {
        std::lock_guard lock(m_);
        // Replacing a queued job keeps its place in the queue and does not wake the worker again.
        for (auto& q : queue_)
            if (q.first == remoteName) {
                q.second = std::move(contents);
                return;
            }
        queue_.emplace_back(remoteName, std::move(contents));
    }
    cv_.notify_all();
}

void FtpUploader::flush() {
    std::unique_lock lock(m_);
    // busy_ covers the job already taken off the queue, so flush does not return while it is still
    // uploading.
    cv_.wait(lock, [&] { return queue_.empty() && !busy_; });
}

int FtpUploader::uploaded() const {
    std::lock_guard lock(m_);
    return uploaded_;
}

int FtpUploader::failures() const {
    std::lock_guard lock(m_);
    return failures_;
}

void FtpUploader::run() {
    // One handle is reused for every job, and the options are set again for each one.
    CURL* curl = curl_easy_init();
    for (;;) {
        std::pair<std::string, std::string> job;
        {
            std::unique_lock lock(m_);
            cv_.wait(lock, [&] { return quit_ || !queue_.empty(); });
            // Quitting wins over queued work; the destructor has cleared the queue anyway.
            if (quit_) break;
            job = std::move(queue_.front());
            queue_.pop_front();
            // Set under the lock while the job is taken, so flush never sees an empty queue with
            // the job still unaccounted for.
            busy_ = true;
        }
        bool ok = false;
        std::string message;
        if (curl) {
            const std::string url = "ftp://" + target_.host + ":" + std::to_string(target_.port) +
                                    urlPath(target_.remoteDir, job.first);
            Source src{&job.second};
            curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
            curl_easy_setopt(curl, CURLOPT_USERNAME, target_.user.c_str());
            curl_easy_setopt(curl, CURLOPT_PASSWORD, target_.password.c_str());
            curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
            curl_easy_setopt(curl, CURLOPT_READFUNCTION, readChunk);
            curl_easy_setopt(curl, CURLOPT_READDATA, &src);
            curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE,
                             static_cast<curl_off_t>(job.second.size()));
            // Missing remote directories are created, and creation is retried once if it fails.
            curl_easy_setopt(curl, CURLOPT_FTP_CREATE_MISSING_DIRS, CURLFTP_CREATE_DIR_RETRY);
            curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 15L);
            curl_easy_setopt(curl, CURLOPT_TIMEOUT, 120L);
            // Keeps libcurl from using signals for timeouts, which it needs when running off the
            // main thread.
            curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
            // A null FTPPORT makes libcurl use passive mode; "-" asks for active mode on the
            // default address.
            if (target_.passive)
                curl_easy_setopt(curl, CURLOPT_FTPPORT, nullptr);
            else
                curl_easy_setopt(curl, CURLOPT_FTPPORT, "-");
            const CURLcode rc = curl_easy_perform(curl);
            ok = rc == CURLE_OK;
            if (!ok) {
                // Failures to resolve, connect or log in are reported with curl's text; every
                // other code is reported by number as a lost connection.
                const bool connect = rc == CURLE_COULDNT_CONNECT ||
                                     rc == CURLE_COULDNT_RESOLVE_HOST || rc == CURLE_LOGIN_DENIED;
                message =
                    connect
                        ? "Error connecting to FTP server: " + std::string(curl_easy_strerror(rc))
                        : "Error [" + std::to_string(rc) + "] uploading file, lost connection";
            }
        } else {
            // With no curl handle every job counts as a failure with this message.
            message = "Error connecting to FTP server: no FTP library";
        }
        {
            std::lock_guard lock(m_);
            busy_ = false;
            (ok ? uploaded_ : failures_)++;
        }
        // The report runs outside the lock, so the callback may call uploaded() or failures()
        // without deadlocking.
        if (!ok && report_) report_(message);
        cv_.notify_all();
    }
    if (curl) curl_easy_cleanup(curl);
    {
        std::lock_guard lock(m_);
        // Cleared again on exit so that a flush still waiting when the worker quits can return.
        busy_ = false;
    }
    cv_.notify_all();
}

}  // namespace zw::tnx
