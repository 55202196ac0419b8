/*
 * Gives a macro a Qt window: a fixed-font plain-text editor whose UTF-8 bytes are saved and loaded
 * through the macro document functions, and a MacroHost created afresh on each run. run binds the
 * host to whichever game current_ answers, locks the editor and signals runningChanged; stop, a
 * new file, closing and destruction release the host and unlock the text. Errors reach one
 * non-modal box. createMacrosMenu builds actions that act on whichever window active answers when
 * triggered.
 */
#include "zw/macros/macro_window.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QVBoxLayout>

#include "zw/automation/controller_dispatch.h"
#include "zw/macros/macro_document.h"

namespace zw {

MacroWindow::MacroWindow(std::function<ControllerAutomation*()> current, QWidget* parent)
    : QWidget(parent), current_(std::move(current)), editor_(new QPlainTextEdit(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(editor_);
    editor_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setWindowTitle(tr("Macro"));
}

MacroWindow::~MacroWindow() {
    stop();
}

bool MacroWindow::openFile(const QString& path) {
    std::string text;
    // The read comes before stop, so a failed open leaves the running macro and the editor's text
    // as they were.
    if (loadMacro(path.toStdString(), &text) != S_OK) {
        showError("0: cannot read " + path.toStdString());
        return false;
    }
    stop();  // new contents stop the macro
    editor_->setPlainText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    path_ = path;
    setWindowTitle(QFileInfo(path).fileName());
    return true;
}

bool MacroWindow::save() {
    // An unsaved window answers false, which the menu's Save turns into Save As.
    return path_.isEmpty() ? false : saveAs(path_);
}

bool MacroWindow::saveAs(const QString& path) {
    const QByteArray bytes = editor_->toPlainText().toUtf8();
    if (saveMacro(path.toStdString(), std::string(bytes.constData(), bytes.size())) != S_OK) {
        showError("0: cannot write " + path.toStdString());
        return false;
    }
    path_ = path;
    setWindowTitle(QFileInfo(path).fileName());
    return true;
}

void MacroWindow::run() {
    stop();
    ControllerAutomation* a = current_ ? current_() : nullptr;
    ComPtr<IDispatch> engine;
    // Without a current game the host gets no engine or events: Engine is absent in the macro and
    // its handlers hear nothing.
    if (a) engine = ComPtr<IDispatch>(makeObject<ControllerDispatch>(*a).get());
    host_ = std::make_unique<MacroHost>(engine, a ? &a->events() : nullptr);
    host_->setErrorSink([this](const std::string& e) { showError(e); });
    editor_->setReadOnly(true);
    emit runningChanged(true);
    const QByteArray bytes = editor_->toPlainText().toUtf8();
    // The result is not used: errors arrive through the sink, and the window stays running with
    // its text locked until stop, even after a failed run.
    host_->run(std::string(bytes.constData(), bytes.size()));
}

void MacroWindow::stop() {
    if (!host_) return;
    host_->stop();
    // Resetting destroys the host after its stop has disconnected it from the game's events.
    host_.reset();
    editor_->setReadOnly(false);
    emit runningChanged(false);
}

void MacroWindow::closeEvent(QCloseEvent* e) {
    stop();
    QWidget::closeEvent(e);
}

void MacroWindow::showError(const std::string& text) {
    // One box, never modal: a macro's error must not stop the game's event loop.
    if (!box_) {
        box_ = new QMessageBox(QMessageBox::Warning, tr("Macro"), QString(), QMessageBox::Ok, this);
        // On close the box is freed and the QPointer box_ becomes null, so the next error builds a
        // new box; while it is open, later errors replace its text.
        box_->setAttribute(Qt::WA_DeleteOnClose);
        box_->setModal(false);
        box_->setTextFormat(Qt::PlainText);
    }
    box_->setText(QString::fromStdString(plainClientText(text)));
    box_->show();
}

QMenu* createMacrosMenu(QWidget* parent, std::function<MacroWindow*()> active,
                        std::function<MacroWindow*()> createWindow, std::function<QString()> folder,
                        std::function<void(const QString&)> setFolder) {
    auto* menu = new QMenu(QObject::tr("&Macros"), parent);
    const QString filter = QObject::tr("Macros (*%1)").arg(QLatin1String(kMacroExtension));
    auto* newAct = menu->addAction(QObject::tr("&New"), [=] { createWindow(); });
    newAct->setStatusTip(QObject::tr("Creates a new macro"));
    menu->addAction(QObject::tr("&Open..."), [=] {
        const QString file =
            QFileDialog::getOpenFileName(parent, QObject::tr("Open Macro"), folder(), filter);
        if (file.isEmpty()) return;
        setFolder(QFileInfo(file).absolutePath());
        if (MacroWindow* w = createWindow()) w->openFile(file);
    });
    auto saveAs = [=] {
        MacroWindow* w = active();
        if (!w) return;
        QString file =
            QFileDialog::getSaveFileName(parent, QObject::tr("Save Macro"), folder(), filter);
        if (file.isEmpty()) return;
        // The extension is added when the chosen name lacks it.
        if (!file.endsWith(QLatin1String(kMacroExtension))) file += kMacroExtension;
        w->saveAs(file);
    };
    auto* save = menu->addAction(QObject::tr("&Save"), [=] {
        MacroWindow* w = active();
        // Save falls back to Save As when the window has no path or the write failed.
        if (w && !w->save()) saveAs();
    });
    save->setShortcut(QKeySequence::Save);
    auto* saveAsAct = menu->addAction(QObject::tr("Save &As..."), saveAs);
    menu->addSeparator();
    auto* run = menu->addAction(QObject::tr("&Run"), [=] {
        if (MacroWindow* w = active()) w->run();
    });
    run->setStatusTip(QObject::tr("Starts a macro"));
    auto* stop = menu->addAction(QObject::tr("&Stop"), [=] {
        if (MacroWindow* w = active()) w->stop();
    });
    stop->setStatusTip(QObject::tr("Stop macro"));
    // Enabling is recomputed each time the menu opens, from the window active answers then.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [=] {
        MacroWindow* w = active();
        save->setEnabled(w);
        saveAsAct->setEnabled(w);
        run->setEnabled(w && !w->running());
        stop->setEnabled(w && w->running());
    });
    return menu;
}

}  // namespace zw
