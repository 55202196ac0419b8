#pragma once
// An outside analysis program: the game goes to it as "test.pgn", its answer
// comes back from "test.ana", both in a private folder made for the run. The
// program is started directly with its argument words, never through a shell.
#include <QObject>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

namespace zw::analysis {

struct ExternalProgram {
    std::string path;
    // Blank-separated words; %1 the game file, %2 the answer file, %3 the seconds.
    std::string parameters = "%1 3 %2";
    int seconds = 10;
    bool showOutput = false;  // keep what the program printed, for the user
};

inline constexpr const char* kCannotStartText = "Unable to start external engine !";

// The argument words with the placeholders filled in; a placeholder inside a
// word is replaced there, nothing is split again or interpreted.
// A game of the position alone, for a program asked about the current position.
std::string positionPgn(const std::string& fen);

std::vector<std::string> externalArguments(const ExternalProgram& program,
                                           const std::string& gameFile,
                                           const std::string& answerFile);

class ExternalAnalysis : public QObject {
    Q_OBJECT

  public:
    explicit ExternalAnalysis(ExternalProgram program, QObject* parent = nullptr);
    ~ExternalAnalysis() override;

    // False with error() when the folder or the game file cannot be written or
    // the program does not start.
    bool start(const std::string& pgn);
    void cancel();
    bool running() const;
    const std::string& error() const { return error_; }
    const std::string& answer() const { return answer_; }
    // What the program printed; kept only with showOutput.
    const std::string& output() const { return output_; }

  signals:
    // ok: the program ended normally and left an answer.
    void finished(bool ok);

  private:
    void ended(int code, QProcess::ExitStatus status);

    ExternalProgram program_;
    std::unique_ptr<QTemporaryDir> dir_;
    QProcess process_;
    std::string error_, answer_, output_;
    bool starting_ = false;
};

}  // namespace zw::analysis
