/*
 * Adds an Analysis menu to each main frame and runs its commands on the game controller of the
 * current game window. Each command first finds that controller and does nothing without one, then
 * asks its dialog. It builds a job, starts it, and if starting fails it reports the error and
 * deletes the job. watch binds a running job to a progress window: Cancel reaches the job, and
 * finishing closes the window, runs the command's report and deletes the job later.
 * External-program settings are read from and written to the frame's settings root, and every
 * report appears in a non-modal box that deletes itself.
 */
#include "zw/analysisui/install_analysis.h"

#include <QFileInfo>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <chrono>

#include "game_window.h"
#include "main_frame.h"
#include "zw/analysis/database_analysis.h"
#include "zw/analysis/epd_analysis.h"
#include "zw/analysis/external_analysis.h"
#include "zw/analysisui/analysis_dialogs.h"
#include "zw/analysisui/annotation_view.h"
#include "zw/analysisui/external_dialog.h"
#include "zw/atomic_file.h"
#include "zw/controller/game_record_io.h"
#include "zw/enginehost/engine_text.h"
#include "zw/epd/epd.h"
#include "zw/session/controller_session.h"

namespace zw::analysisui {
namespace {

// Yields null when there is no game window or its session is not a ControllerSession.
GameController* currentController(frame::MainFrame& f) {
    frame::GameWindow* w = f.currentGameWindow();
    auto* s = w ? dynamic_cast<session::ControllerSession*>(&w->session()) : nullptr;
    return s ? &s->controller() : nullptr;
}

// Non-modal and deleted on close, so callers return at once and never wait for the user.
void tell(QWidget* parent, const QString& text) {
    auto* box = new QMessageBox(QMessageBox::Information, QObject::tr("Analysis"), text,
                                QMessageBox::Ok, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
}

// One running job with its progress window; both go when the job ends.
template <typename Job>
QPointer<AnalysisProgress> watch(frame::MainFrame& f, Job* job, const QString& title,
                                 std::function<void(Job&, bool)> done) {
    // The window deletes itself when closed, so later signals reach it only through the QPointer
    // guard, which turns null then. The cancel hook likewise holds the job through a QPointer.
    auto* progress = new AnalysisProgress(title, &f);
    progress->setAttribute(Qt::WA_DeleteOnClose);
    progress->onCancel = [j = QPointer<Job>(job)] {
        if (j) j->cancel();
    };
    QPointer<AnalysisProgress> guard(progress);
    // The frame is the connection context, so the handler is dropped if the frame goes first.
    // deleteLater is used because the job is still emitting this signal.
    QObject::connect(job, &Job::finished, &f, [job, guard, done](bool cancelled) {
        if (guard) guard->close();
        done(*job, cancelled);
        job->deleteLater();
    });
    progress->show();
    return guard;
}

void analyseDatabases(frame::MainFrame& f, GameController& ctl,
                      analysis::DatabaseAnalysisOptions options) {
    // Taken before options is moved into the job, for the final report.
    const QString output = QString::fromStdString(options.output.string());
    auto* job = new analysis::DatabaseAnalysis(ctl, ctl.host(), std::move(options), &ctl);
    if (!job->start()) {
        tell(&f, QString::fromStdString(job->error()));
        delete job;
        return;
    }
    auto progress = watch<analysis::DatabaseAnalysis>(
        f, job, QObject::tr("Analyzing games"), [&f, output](analysis::DatabaseAnalysis& j, bool) {
            QString text =
                QObject::tr("Analysis completed ! %1 games analyzed.").arg(j.gamesAnalysed());
            if (j.gamesSkipped())
                text += '\n' + QObject::tr(
                                   "%1 games had no move in the range and were copied "
                                   "unchanged.")
                                   .arg(j.gamesSkipped());
            text += '\n' + QObject::tr("%1 moves annotated; the games are in %2.")
                               .arg(j.movesAnnotated())
                               .arg(output);
            if (!j.error().empty()) text += '\n' + QString::fromStdString(j.error());
            tell(&f, text);
        });
    // Shared by both handlers below, so each position line repeats the current game's heading. A
    // new game resets the bar to 0 of 1.
    auto game = std::make_shared<QString>();
    QObject::connect(job, &analysis::DatabaseAnalysis::gameStarted, &f,
                     [progress, game](int n, const QString& db, const QString& players) {
                         *game = QObject::tr("Game %1 of %2: %3").arg(n).arg(db, players);
                         if (progress) progress->setProgress(0, 1, *game);
                     });
    QObject::connect(
        job, &analysis::DatabaseAnalysis::progress, &f, [progress, game](int done, int total) {
            if (progress)
                progress->setProgress(
                    done, total,
                    *game + '\n' + QObject::tr("Position %1 of %2").arg(done + 1).arg(total));
        });
}

void showAnnotationView(frame::MainFrame& f) {
    GameController* ctl = currentController(f);
    if (!ctl) return;
    auto* view = new AnnotationView(*ctl);
    const QString title = f.currentGameWindow()->windowTitle();
    view->setWindowTitle(QObject::tr("Annotation - %1").arg(title));
    // The view is given to the frame's document area; if no subwindow comes back, nothing is
    // connected.
    QMdiSubWindow* sub = f.addDocumentWindow(view);
    if (!sub) return;
    // A view of a closed game has nothing to show.
    QObject::connect(ctl, &QObject::destroyed, sub, &QWidget::close);
}

void analyseGame(frame::MainFrame& f) {
    GameController* ctl = currentController(f);
    if (!ctl) return;
    // Count and lastPly stay 0 for an empty game, which the max below lifts to 1.
    std::int32_t count = 0, lastPly = 0;
    ctl->game()->Count(&count);
    if (count > 0) ctl->game()->PlyNumber(count - 1, &lastPly);
    // The initial move limit is derived from the last entry's ply: lastPly 5 gives (5 + 1) / 2 =
    // 3, lastPly 0 gives 1.
    GameAnalysisDialog dialog(analysis::GameAnalysisOptions{}, std::max(1, (lastPly + 1) / 2), &f);
    if (dialog.exec() != QDialog::Accepted) return;
    // Any listed database switches to database analysis, and the window's own game is then not
    // analysed.
    if (!dialog.databases().empty()) {
        analyseDatabases(f, *ctl, {dialog.databases(), dialog.outputDatabase(), dialog.options()});
        return;
    }
    auto* job = new analysis::GameAnalysis(*ctl, ctl->host(), dialog.options(), ctl);
    if (!job->start()) {
        tell(&f, QString::fromStdString(job->error()));
        delete job;
        return;
    }
    auto progress = watch<analysis::GameAnalysis>(
        f, job, QObject::tr("Analyzing game"), [&f](analysis::GameAnalysis& j, bool cancelled) {
            // An error is reported even when cancelled; a cancel without an error reports nothing.
            // The move count adds both stats sets.
            if (!j.error().empty())
                tell(&f, QString::fromStdString(j.error()));
            else if (!cancelled)
                tell(&f, QObject::tr("Analysis completed ! %1 moves "
                                     "analyzed, %2 annotated.")
                             .arg(j.stats(true).moves + j.stats(false).moves)
                             .arg(j.annotated()));
        });
    QObject::connect(job, &analysis::GameAnalysis::progress, &f, [progress](int done, int total) {
        if (progress)
            progress->setProgress(done, total,
                                  QObject::tr("Position %1 of %2").arg(done + 1).arg(total));
    });
}

void analyseEpd(frame::MainFrame& f) {
    GameController* ctl = currentController(f);
    if (!ctl) return;
    EpdWizard wizard(&f);
    if (wizard.exec() != QDialog::Accepted) return;
    const epd::Suite suite = epd::readSuiteFile(wizard.suite().toStdString());
    // Only an empty record list stops here; unreadable lines are counted in suite.errors and
    // mentioned in the final report.
    if (suite.records.empty()) {
        tell(&f, QObject::tr("No positions could be read from %1.").arg(wizard.suite()));
        return;
    }
    // The suite's positions pass through the window's game: it comes back afterwards.
    auto saved = std::make_shared<std::string>();
    // The record is held in a shared pointer so the finish handler, which runs after this function
    // returns, can rebuild the game from it. If creating or loading fails, the controller keeps
    // whatever game the run left.
    saveGameRecord(ctl->game(), saved.get());
    auto* job = new analysis::EpdAnalysis(*ctl, ctl->host(), suite.records, wizard.level(), ctl);
    if (!job->start()) {
        tell(&f, QString::fromStdString(job->error()));
        delete job;
        return;
    }
    // Copied out now because the wizard and the suite are gone by the time the job finishes.
    const QString suitePath = wizard.suite(), resultPath = wizard.resultFile();
    const bool summary = wizard.writeSummary();
    const int total = static_cast<int>(suite.records.size()),
              skipped = static_cast<int>(suite.errors.size());
    auto progress = watch<analysis::EpdAnalysis>(
        f, job, QObject::tr("Analyzing EPD"),
        [&f, ctl, saved, suitePath, resultPath, summary, skipped](analysis::EpdAnalysis& j, bool) {
            ComPtr<IPartitur4> game = createGame();
            if (game && loadGameRecord(game.get(), *saved) == S_OK) ctl->replaceGame(game);
            QStringList lines;
            if (!resultPath.isEmpty()) {
                std::string text;
                // One line per result, written from the record with the same index, then saved as
                // a whole file in one atomic write.
                for (std::size_t i = 0; i < j.summary().results.size(); ++i)
                    text += epd::writeRecord(j.records()[i]) + "\n";
                if (writeFileAtomically(resultPath.toStdString(), text) != S_OK)
                    lines << QObject::tr("The results could not be written to %1.").arg(resultPath);
            }
            if (summary) {
                const auto path = analysis::summaryPath(suitePath.toStdString(),
                                                        std::chrono::system_clock::now());
                if (analysis::writeSummary(path, j.summary()) == S_OK)
                    lines << QObject::tr("Summary: %1").arg(QString::fromStdString(path.string()));
                else
                    lines << QObject::tr("The summary could not be written beside the suite.");
            }
            if (skipped) lines << QObject::tr("%1 unreadable lines were skipped.").arg(skipped);
            const auto& s = j.summary();
            // Prepended so the totals come first, above the file and skipped-line messages.
            lines.prepend(QObject::tr("Analysis completed ! %1 positions have been analyzed of "
                                      "which %2 were solved. Time used for the solved positions: "
                                      "%3 seconds.")
                              .arg(s.positions())
                              .arg(s.solved())
                              .arg(s.solvedSeconds()));
            tell(&f, lines.join('\n'));
        });
    QObject::connect(job, &analysis::EpdAnalysis::positionDone, &f,
                     [progress, total](int i, const analysis::PositionResult& r) {
                         // i is 0-based, so the first finished position shows as 1 of total.
                         if (progress)
                             progress->setProgress(i + 1, total,
                                                   QObject::tr("%1: %2")
                                                       .arg(QString::fromStdString(r.id))
                                                       .arg(r.solved ? QObject::tr("solved")
                                                                     : QObject::tr("not solved")));
                     });
}

void analysePosition(frame::MainFrame& f) {
    GameController* ctl = currentController(f);
    if (!ctl) return;
    std::string fen;
    ctl->game()->get_Position(&fen);
    // The move list comes from the current FEN, with the game's Chess960 flag, so the dialog
    // offers only legal moves.
    PositionAnalysisDialog dialog(analysis::legalMoves(fen, isChess960Game(ctl->game())), QString(),
                                  &f);
    if (dialog.exec() != QDialog::Accepted) return;
    auto* job =
        new analysis::PositionAnalysis(*ctl, dialog.skip(), dialog.logFile().toStdString(), ctl);
    if (!job->start()) {
        tell(&f, QString::fromStdString(job->error()));
        delete job;
        return;
    }
    // No progress signal is wired here, so the window shows only its title until the job ends.
    watch<analysis::PositionAnalysis>(
        f, job, QObject::tr("Analyzing position"),
        [&f](analysis::PositionAnalysis& j, bool cancelled) {
            // A cancelled run gives no report; otherwise the score is followed by the line's
            // moves, each followed by a space.
            if (cancelled) return;
            QString line;
            for (const auto& m : j.line()) line += QString::fromStdString(m) + ' ';
            tell(&f, QObject::tr("%1  %2").arg(QString::fromStdString(scoreText(j.score())), line));
        });
}

ExternalEntries readEntries(const SettingsRoot& root) {
    ExternalEntries entries;
    for (int i = 0; i < analysis::kExternalPrograms; ++i)
        entries[static_cast<std::size_t>(i)] = analysis::readExternalEntry(root, i + 1);
    return entries;
}

void runExternal(frame::MainFrame& f, GameController& ctl, const analysis::ExternalEntry& entry,
                 const analysis::ExternalChoice& choice) {
    std::string why;
    // Any text in why means no usable program, and nothing is run.
    const analysis::ExternalProgram program = analysis::externalProgramFor(entry, choice, &why);
    if (!why.empty()) {
        tell(&f, QString::fromStdString(why) + '\n' +
                     QObject::tr("Choose the program with Analyze External..."));
        return;
    }
    std::string pgn;
    // Scope 1 sends a PGN built only from the current position; any other scope sends the whole
    // game's PGN.
    if (choice.scope == 1) {
        std::string fen;
        ctl.game()->get_Position(&fen);
        pgn = analysis::positionPgn(fen);
    } else {
        ctl.game()->get_PGN(&pgn);
    }
    // Parented to the frame rather than the controller. The finish handler reports the answer on
    // success or the error otherwise, with any printed output appended.
    auto* job = new analysis::ExternalAnalysis(program, &f);
    QObject::connect(job, &analysis::ExternalAnalysis::finished, &f, [&f, job](bool done) {
        QString text = QString::fromStdString(done ? job->answer() : job->error());
        if (!job->output().empty())
            text += '\n' + QObject::tr("The program printed:") + '\n' +
                    QString::fromStdString(job->output());
        tell(&f, text);
        job->deleteLater();
    });
    // The finish handler is connected before start, so a run that starts is always reported and
    // deleted.
    if (!job->start(pgn)) {
        tell(&f, QString::fromStdString(job->error()));
        delete job;
    }
}

void analyseExternal(frame::MainFrame& f) {
    GameController* ctl = currentController(f);
    if (!ctl) return;
    const SettingsRoot& root = f.context().root;
    ExternalAnalysisDialog dialog(readEntries(root), analysis::readExternalChoice(root), &f);
    if (dialog.exec() != QDialog::Accepted) return;
    const ExternalEntries entries = dialog.entries();
    const analysis::ExternalChoice choice = dialog.choice();
    // Each entry is written even after a failure, because the && puts the call before saved and so
    // never skips it.
    bool saved = succeeded(analysis::writeExternalChoice(root, choice));
    for (int i = 0; i < analysis::kExternalPrograms; ++i)
        saved = succeeded(analysis::writeExternalEntry(root, i + 1,
                                                       entries[static_cast<std::size_t>(i)])) &&
                saved;
    // The run goes ahead; only its repetition with "Now" depends on the settings.
    if (!saved) tell(&f, QObject::tr("The external program's settings could not be saved."));
    // Runs the entry as edited, not as re-read from settings, so it works even when saving failed.
    runExternal(f, *ctl, entries[static_cast<std::size_t>(choice.program - 1)], choice);
}

// The last choice again, without asking.
void analyseExternalNow(frame::MainFrame& f) {
    // Both the choice and its entry are read from the settings, so this repeats what the last
    // Analyze External dialog saved.
    GameController* ctl = currentController(f);
    if (!ctl) return;
    const SettingsRoot& root = f.context().root;
    const analysis::ExternalChoice choice = analysis::readExternalChoice(root);
    runExternal(f, *ctl, analysis::readExternalEntry(root, choice.program), choice);
}

}  // namespace

void installAnalysis() {
    // Runs for each main frame. The menu goes just before the Tools menu when the frame has one,
    // otherwise at the end of the menu bar.
    frame::MainFrame::addExtension([](frame::MainFrame& f) {
        auto* menu = new QMenu(QObject::tr("&Analysis"), &f);
        menu->setObjectName(QStringLiteral("AnalysisMenu"));
        if (QMenu* tools = f.menu(QStringLiteral("ToolsMenu")))
            f.menuBar()->insertMenu(tools->menuAction(), menu);
        else
            f.menuBar()->addMenu(menu);
        menu->addAction(QObject::tr("&Analyze Game(s).."), &f, [&f] { analyseGame(f); });
        menu->addAction(QObject::tr("Analyze &EPD..."), &f, [&f] { analyseEpd(f); });
        menu->addAction(QObject::tr("Analyze &Position..."), &f, [&f] { analysePosition(f); });
        menu->addAction(QObject::tr("Analyze E&xternal..."), &f, [&f] { analyseExternal(f); });
        menu->addAction(QObject::tr("Analyze External &Now"), &f, [&f] { analyseExternalNow(f); });
        menu->addSeparator();
        menu->addAction(QObject::tr("Annotation &View"), &f, [&f] { showAnnotationView(f); });
    });
}

}  // namespace zw::analysisui
