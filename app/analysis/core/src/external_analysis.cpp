/*
 * Runs a separate analysis program on one game through QProcess. start writes the game as test.pgn
 * into a fresh temporary folder, fills the program's parameters and launches it, waiting only for
 * the launch. When the program exits, ended reads test.ana and emits finished(true) with answer_,
 * or finished(false) with error_. error_, answer_ and output_ are cleared at each start, and
 * starting_ lets start report a failed launch itself while the errorOccurred handler reports
 * launches that fail at any other time.
 */
#include "zw/analysis/external_analysis.h"

#include <QFile>
#include <QTimer>
#include <sstream>

namespace zw::analysis {

// A minimal PGN with SetUp and FEN tags, no moves and an unknown result, so the program starts
// from the given position.
std::string positionPgn(const std::string& fen) {
    return "[Event \"Position\"]\n[SetUp \"1\"]\n[FEN \"" + fen + "\"]\n\n*\n";
}

// Splits parameters on whitespace, then replaces %1 with the game file, %2 with the answer file
// and %3 with the seconds; other % sequences stay as written. With seconds 30, "-g %1 -t%3" gives
// "-g", the game path and "-t30". Because splitting comes first, a path with spaces stays one
// argument.
std::vector<std::string> externalArguments(const ExternalProgram& p, const std::string& gameFile,
                                           const std::string& answerFile) {
    std::vector<std::string> out;
    std::istringstream in(p.parameters);
    for (std::string word; in >> word;) {
        std::string filled;
        for (std::size_t i = 0; i < word.size(); ++i) {
            if (word[i] == '%' && i + 1 < word.size() && word[i + 1] >= '1' && word[i + 1] <= '3') {
                const char n = word[++i];
                filled += n == '1' ? gameFile : n == '2' ? answerFile : std::to_string(p.seconds);
            } else {
                filled += word[i];
            }
        }
        out.push_back(filled);
    }
    return out;
}

ExternalAnalysis::ExternalAnalysis(ExternalProgram program, QObject* parent)
    : QObject(parent), program_(std::move(program)) {
    connect(&process_, &QProcess::finished, this, &ExternalAnalysis::ended);
    // Only a failed launch outside start is handled here; other process errors end through
    // QProcess::finished and ended.
    connect(&process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
        // start() answers a failed start itself.
        if (e != QProcess::FailedToStart || starting_) return;
        error_ = kCannotStartText;
        emit finished(false);
    });
}

ExternalAnalysis::~ExternalAnalysis() {
    // No "finished" from a half-destroyed job; QProcess's own destructor kills
    // and reaps the program.
    process_.disconnect(this);
}

bool ExternalAnalysis::running() const {
    return process_.state() != QProcess::NotRunning;
}

// Refuses while a program runs. Each run gets a new temporary folder, and replacing dir_ drops the
// previous folder along with its files.
bool ExternalAnalysis::start(const std::string& pgn) {
    if (running()) {
        error_ = "The external analysis is still running.";
        return false;
    }
    error_.clear();
    answer_.clear();
    output_.clear();
    dir_ = std::make_unique<QTemporaryDir>();
    if (!dir_->isValid()) {
        error_ = "Cannot create a folder for the external analysis.";
        return false;
    }
    const QString game = dir_->filePath(QStringLiteral("test.pgn"));
    QFile f(game);
    if (!f.open(QIODevice::WriteOnly) ||
        f.write(pgn.data(), static_cast<qint64>(pgn.size())) != static_cast<qint64>(pgn.size())) {
        error_ = "Cannot write the game for the external analysis.";
        return false;
    }
    f.close();
    QStringList args;
    for (const auto& a :
         externalArguments(program_, game.toStdString(),
                           dir_->filePath(QStringLiteral("test.ana")).toStdString()))
        args << QString::fromStdString(a);
    process_.setWorkingDirectory(dir_->path());
    process_.setProcessChannelMode(QProcess::MergedChannels);
    // Set around the launch so the errorOccurred handler stays silent; otherwise a failed launch
    // would both return false here and emit finished(false).
    starting_ = true;
    process_.start(QString::fromStdString(program_.path), args);
    // Blocks the caller for at most ten seconds, but only until the program is running, not until
    // it ends.
    const bool started = process_.waitForStarted(10000);
    starting_ = false;
    if (!started) {
        error_ = kCannotStartText;
        return false;
    }
    return true;
}

// The end arrives through ended(), never waited for on the window's thread.
void ExternalAnalysis::cancel() {
    if (running()) process_.kill();
}

// Output is read before anything else, since the channels are merged and it is kept only when
// showOutput is set. An answer needs a normal exit, code 0 and a readable test.ana; a kill from
// cancel gives a crash exit and the "stopped" text, and exit code 3 gives "left no answer (exit
// 3)".
void ExternalAnalysis::ended(int code, QProcess::ExitStatus status) {
    const QByteArray printed = process_.readAll();
    if (program_.showOutput) output_ = printed.toStdString();
    QFile f(dir_->filePath(QStringLiteral("test.ana")));
    if (status == QProcess::NormalExit && code == 0 && f.open(QIODevice::ReadOnly)) {
        answer_ = f.readAll().toStdString();
        emit finished(true);
        return;
    }
    error_ =
        status != QProcess::NormalExit
            ? "The external analysis program stopped."
            : "The external analysis program left no answer (exit " + std::to_string(code) + ").";
    emit finished(false);
}

}  // namespace zw::analysis
