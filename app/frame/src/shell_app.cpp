/*
 * Starts the program and owns its long-lived services until the event loop ends. runShell reads
 * branding and texts from the program folder and parses the command line. It then prepares the
 * settings root, folders and configuration, starts the sound thread and registers the component
 * servers. Next it builds the MainFrame from a FrameContext holding the addresses of those locals,
 * opens the first game window and runs app.exec. Each early failure returns 1 before the loop
 * starts. A SignalBridge turns termination signals into an orderly close, and trace reports
 * milestones timed from the start of runShell.
 */
#include "shell_app.h"

#include <QElapsedTimer>
#include <QFile>
#include <QIcon>
#include <QMessageBox>
#include <QScreen>
#include <QSessionManager>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "game_window.h"
#include "screenshots.h"
#include "signal_bridge.h"
#include "zw/known_folders.h"
#include "zw/shell/first_run.h"
#include "zw/shell/modules.h"
#include "zw/shell/string_table.h"

namespace zw::frame {
namespace {

// A function-local static, so setSessionFactory can fill it before runShell starts. runShell reads
// it once, when it builds the FrameContext, so a factory must be set before that point to take
// part.
SessionFactory& sessionFactory() {
    static SessionFactory factory;
    return factory;
}

// Started at the top of runShell; a trace issued before then would read an unstarted timer.
QElapsedTimer& sinceStart() {
    static QElapsedTimer timer;
    return timer;
}

// One line per start-up milestone on stderr when ZW_STARTUP_TRACE is set: the
// tests and the start-up benchmark wait for them.
void trace(const char* what) {
    // The variable is checked only once, at the first trace call; setting it later in the process
    // changes nothing.
    static const bool on = std::getenv("ZW_STARTUP_TRACE") != nullptr;
    if (on)
        std::fprintf(stderr, "tavlux96: trace: %s %lld ms\n", what,
                     static_cast<long long>(sinceStart().elapsed()));
}

std::string readSettingString(const SettingsRoot& root, std::string_view name,
                              std::string fallback) {
    std::string value;
    // A failed read and an empty stored string both give the fallback, so an empty entry behaves
    // as if it were missing.
    return succeeded(root.readString(SETTINGS_SECTION, name, value)) && !value.empty() ? value
                                                                                       : fallback;
}

// Not modal: the event loop has not started yet, and on a screen without a user
// nobody would close it.
void warn(MainFrame& frame, const QString& text) {
    std::cerr << "tavlux96: " << text.toStdString() << '\n';
    // Parented to the frame and deleted on close, so an unanswered box goes away with the frame.
    // open() returns at once instead of blocking start-up.
    auto* box =
        new QMessageBox(QMessageBox::Warning, frame.windowTitle(), text, QMessageBox::Ok, &frame);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void openFile(MainFrame& frame, const std::string& path) {
    QFile file(QString::fromStdString(path));
    // Only the extension is checked, before any file access. Other files are reported on stderr
    // and ignored without a dialog.
    if (!path.ends_with(".pgn") && !path.ends_with(".PGN")) {
        std::cerr << "tavlux96: no window opens this kind of file yet: " << path << '\n';
        return;
    }
    // 64 << 20 is 67,108,864 bytes (64 MiB). A larger file gets the same warning as one that
    // cannot be opened.
    constexpr qint64 MAX_PASTE = 64 << 20;
    if (!file.open(QIODevice::ReadOnly) || file.size() > MAX_PASTE) {
        warn(frame, QStringLiteral("Unable to open %1").arg(file.fileName()));
        return;
    }
    GameWindow* game = frame.currentGameWindow();
    // Without a game window the file is dropped silently.
    if (!game) return;
    const QByteArray bytes = file.readAll();
    const shell::PasteResult r = shell::pasteText(
        game->session(),
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    // Any kind of pasted content other than Game counts as unreadable, just like a failed parse.
    if (failed(r.status) || r.kind != shell::PasteResult::Game) {
        warn(frame, QStringLiteral("%1 holds no game that could be read.").arg(file.fileName()));
        return;
    }
    trace("file opened");
}

}  // namespace

void setSessionFactory(SessionFactory factory) {
    sessionFactory() = std::move(factory);
}

int runShell(QApplication& app) {
    // Started first so that every trace line is measured from this point.
    sinceStart().start();
    // Branding, then the program's texts.
    const std::filesystem::path program = programFolder();
    // Without a program folder no branding, texts or modules can be found, so start-up ends with
    // exit code 1 and no message.
    if (program.empty()) return 1;
    AppIdentity identity;
    shell::Branding branding;
    // Branding is optional; without it the defaults of AppIdentity and Branding stay. The company
    // is taken as read, while the application name replaces the default only when it is non-empty.
    if (auto b = shell::readBranding(program)) {
        branding = *b;
        identity.company = b->company;
        if (!b->application.empty()) identity.application = b->application;
    }
    setAppIdentity(identity);
    shell::mutableStrings().loadTranslation(program / "strings.txt");
    // Later message boxes take their title from applicationDisplayName, so they show this name.
    QApplication::setApplicationDisplayName(QString::fromStdString(identity.application));
    QApplication::setDesktopFileName(QStringLiteral("tavlux96"));
    // The theme icon wins; the SVG in the program folder is used when the theme has none.
    QApplication::setWindowIcon(
        QIcon::fromTheme(QStringLiteral("tavlux96"),
                         QIcon(QString::fromStdString((program / "tavlux96.svg").string()))));

    // Command line; "Name=user:password" never reaches a log.
    std::vector<std::string> args;
    // mid(1) drops the program name.
    for (const QString& a : app.arguments().mid(1)) args.push_back(a.toStdString());
    // Unrecognised switches are collected in unknownSwitches and start-up goes on. Only the text
    // before '=' is printed, so "Pasword=x" prints "Pasword"; a switch without '=' prints whole,
    // because find gives npos.
    shell::CommandLineOptions options = shell::CommandLineOptions::parse(args);
    // Only the name: the value of a mistyped switch may be a password.
    for (const std::string& unknown : options.unknownSwitches)
        std::cerr << "tavlux96: unknown switch ignored: " << unknown.substr(0, unknown.find('='))
                  << '\n';
    // Only a warning; start-up continues.
    if (!options.loginPassword.empty())
        std::cerr << "tavlux96: a password on the command line is visible to other users; "
                     "the console's login dialog keeps it private\n";

    // Registry root, directories, first-run copies, settings records.
    SettingsRoot root = SettingsRoot::forApplication(identity);
    CDefaultDirectories directories(identity.company, identity.application);
    directories.read(root);
    // A missing value reads as 0, so the first-run files are copied once per settings root;
    // storing 1 keeps later starts from copying again.
    if (shell::readSettingNumber(root, SETTINGS_SECTION, "OneTimeSetupDone", 0) == 0) {
        shell::copyFirstRunFiles(program, directories.bases().userData,
                                 directories.path(CDefaultDirectories::FicPath));
        shell::writeSettingNumber(root, SETTINGS_SECTION, "OneTimeSetupDone", 1);
    }
    // Starts from the standard configuration and overlays what the settings root holds.
    CConfig config = CConfig::standard();
    config.loadAll(root);
    // SoundMode defaults to 1 and the voice to "Narra" when no value is stored.
    const int soundMode =
        static_cast<int>(shell::readSettingNumber(root, SETTINGS_SECTION, "SoundMode", 1));
    const std::string voice = readSettingString(root, "SoundVoice", "Narra");

    // Sound thread.
    shell::SoundQueue soundQueue(shell::makeAlsaOutput());
    // The queue's thread runs from here until soundQueue.stop() after the event loop. The
    // SoundService built next is handed the queue, so the queue is declared first.
    soundQueue.start();
    shell::SoundService sounds(soundQueue, *config.find<CConfigGeneral>(),
                               directories.path(CDefaultDirectories::SoundPath), voice, soundMode);

    // Component servers.
    shell::ModuleFailure failure;
    // On failure the string-table entry 1956 is formatted with the failing line. Start-up ends
    // with 1 before any frame exists.
    if (!shell::registerModules(program, failure)) {
        const std::string text = shell::strings().format(1956, failure.line);
        std::cerr << "tavlux96: " << text << '\n';
        // Without a screen there is nobody to click the message away.
        if (QGuiApplication::platformName() != QLatin1String("offscreen"))
            QMessageBox::critical(nullptr, QApplication::applicationDisplayName(),
                                  QString::fromStdString(text));
        return 1;
    }
    trace("modules registered");

    // Layout and main frame.
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen a size of 1024 by 768 is used to pick the start layout.
    const QSize screenSize = screen ? screen->geometry().size() : QSize(1024, 768);
    auto layout = shell::openStartLayout(directories.path(CDefaultDirectories::CustomLayoutPath),
                                         directories.path(CDefaultDirectories::LayoutPath),
                                         screenSize.width(), screenSize.height());
    // directories, config and sounds are passed by address. They are locals declared before frame,
    // so they are destroyed after it and outlive it.
    FrameContext context{root,    &directories, &config, &sounds, sessionFactory(),
                         options, branding,     program};
    MainFrame frame(std::move(context));
    // Without a layout the frame keeps the arrangement it was constructed with.
    if (layout) frame.applyLayout(*layout);

    QObject::connect(&frame, &MainFrame::gameWindowShown, [] { trace("game window shown"); });
    QObject::connect(&frame, &MainFrame::engineLoaded,
                     [](bool ok) { trace(ok ? "engine loaded" : "engine failed"); });
    QObject::connect(&frame, &MainFrame::settingsSaved, [] { trace("settings saved"); });

    // The engine loads once the event loop runs.
    QTimer::singleShot(0, &frame, [&frame] { frame.loadEngine(); });
    sounds.playEvent(4);
    if (!frame.openGameWindow()) {
        QMessageBox::critical(nullptr, QApplication::applicationDisplayName(),
                              QString::fromStdString(shell::strings().text(7660)));
        return 1;
    }
    frame.show();
    if (!options.host.empty())
        std::cerr << "tavlux96: the internet console is not part of this build; \"Host=\" "
                     "is ignored\n";
    // Only the first file named on the command line is opened, into the game window opened just
    // above.
    if (!options.files.empty()) openFile(frame, options.files.front());

    // Declared after the frame, so it is destroyed first; the default signal actions return before
    // the frame goes away.
    SignalBridge bridge;
    QObject::connect(&bridge, &SignalBridge::terminationRequested, &frame, [&frame] {
        trace("termination requested");
        frame.requestOrderlyClose();
    });
    // At logout the session manager may not wait for questions: save as chosen.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &frame,
                     [&frame](QSessionManager&) { frame.requestOrderlyClose(); });
    // Scheduled last, after the frame is shown. The screenshot script ends the loop itself with
    // exit code 0.
    if (!options.screenshotDir.empty()) scheduleScreenshots(frame, options.screenshotDir);
    trace("event loop");
    // Returns once the loop is told to quit; its code becomes runShell's result.
    const int rc = app.exec();
    // Stopped explicitly so the sound thread ends before the frame and the services using the
    // queue are destroyed.
    soundQueue.stop();
    trace("exit");
    return rc;
}

}  // namespace zw::frame
