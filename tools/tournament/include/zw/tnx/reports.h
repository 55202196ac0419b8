#pragma once
// The match's HTML pages: an index with the standings and a page per game,
// written (atomically, UTF-8) while the match runs, and uploaded by FTP when a
// host is set.
#include <map>
#include <memory>
#include <string>

#include "zw/tnx/ftp_upload.h"
#include "zw/tnx/game_record.h"
#include "zw/tnx/html_template.h"
#include "zw/tnx/match_document.h"
#include "zw/tnx/match_log.h"

namespace zw::tnx {

class MatchRunner;

class ReportWriter {
  public:
    ReportWriter(const MatchDocument& doc, const MatchRunner& runner, MatchLog& log);
    ~ReportWriter();

    // Checks the folder and loads the templates; the error text when the match
    // must not start. `existingIndex` is set when the folder already has pages.
    std::string prepare(bool* existingIndex = nullptr);
    bool active() const { return active_; }

    void gameStarted(const GameRecord& g);
    void gameChanged(int slot);
    void gameFinished(const GameRecord& g);
    void matchEnded();

    // The page texts, for tests and the upload.
    std::string indexPage(int refreshSeconds) const;
    std::string gamePage(const GameRecord& g, int refreshSeconds) const;
    FtpUploader* uploader() { return ftp_.get(); }

  private:
    bool expand(std::string_view name, std::string& out, const GameRecord* game) const;
    void writePage(const std::string& fileName, const std::string& text, bool force);
    void connect();

    const MatchDocument& doc_;
    const MatchRunner& runner_;
    MatchLog& log_;
    HtmlTemplate index_, game_;
    bool active_ = false;
    std::map<std::int64_t, GameRecord> running_;
    std::int64_t lastStarted_ = -1;
    std::unique_ptr<FtpUploader> ftp_;
    std::int64_t lastUploadMs_ = -1;
};

}  // namespace zw::tnx
