/*
 * Reads and writes the clock display choice under the settings key Clock/Display, and builds the
 * clock widget for a game window. The widget takes its times from the session's ClockWatch through
 * onTimes, and that callback is cleared when the widget is destroyed. Its context menu switches
 * between digital, analog and a selected clock face. A choice is stored only after the widget has
 * accepted it.
 */
#include "zw/session/clock_pane.h"

#include <QMenu>
#include <QMessageBox>
#include <QPointer>

#include "zw/session/controller_session.h"
#include "zw/settings/settings_root.h"

namespace zw::session {

namespace {
constexpr const char* kSection = "Clock";
constexpr const char* kValue = "Display";
}  // namespace

levels::ClockChoice storedClockChoice(const SettingsRoot* settings) {
    levels::ClockChoice choice;
    std::string text;
    // Missing settings or a failed read give a default-constructed choice.
    if (!settings || failed(settings->readString(kSection, kValue, text))) return choice;
    // "Analog" sets the flag, and any other non-empty text except "Digital" is taken as a face
    // description. Empty text or "Digital" keeps the default.
    if (text == "Analog")
        choice.analog = true;
    else if (text != "Digital" && !text.empty())
        choice.description = text;
    return choice;
}

void storeClockChoice(const SettingsRoot* settings, const levels::ClockChoice& choice) {
    if (!settings) return;
    // A face description wins over the analog flag, so a stored face reads back as that face
    // rather than as "Analog".
    const std::string text = !choice.description.empty() ? choice.description.string()
                             : choice.analog             ? "Analog"
                                                         : "Digital";
    settings->writeString(kSection, kValue, text);
}

levels::ClockView* makeClockPane(ControllerSession& session, const SettingsRoot* settings,
                                 std::filesystem::path faces, QWidget* parent) {
    auto* view = new levels::ClockView(parent);
    view->setObjectName(QStringLiteral("ClockView"));
    // Digits need a line; faces need room for their hands.
    const auto fit = [view] { view->setFixedHeight(view->showsAnalog() ? 120 : 44); };
    std::string error;
    // A stored choice the view rejects only logs a warning.
    if (!view->setChoice(storedClockChoice(settings), &error))
        qWarning("clock display: %s", error.c_str());
    fit();
    const auto show = [view](const ClockReading& c) {
        view->setTimes(c.whiteMs, c.blackMs, c.countsDown);
    };
    // Shows the current times at once instead of waiting for the first poll.
    if (const auto now = session.clocks().read()) show(*now);
    session.clocks().onTimes = show;
    ClockWatch* watch = &session.clocks();
    // The watch belongs to the session and can outlive this widget, so the callback that holds the
    // widget is removed when the widget is destroyed.
    QObject::connect(view, &QObject::destroyed, [watch] { watch->onTimes = {}; });

    view->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(view, &QWidget::customContextMenuRequested, view, [=](const QPoint& at) {
        QMenu menu(view);
        QAction* digital = menu.addAction(QObject::tr("&Digital"));
        QAction* analog = menu.addAction(QObject::tr("&Analog"));
        for (QAction* a : {digital, analog}) a->setCheckable(true);
        // Neither Digital nor Analog is checked while a face is in use.
        const bool custom = !view->choice().description.empty();
        digital->setChecked(!custom && !view->choice().analog);
        analog->setChecked(!custom && view->choice().analog);
        QAction* select = menu.addAction(QObject::tr("Select &Clock..."));
        QAction* chosen = menu.exec(view->mapToGlobal(at));
        levels::ClockChoice choice = view->choice();
        if (chosen == digital || chosen == analog) {
            // Picking Digital or Analog drops any face description.
            choice = levels::ClockChoice{{}, chosen == analog};
        } else if (chosen == select) {
            levels::SelectClockDialog dialog(faces, view->choice(), view);
            if (dialog.exec() != QDialog::Accepted) return;
            choice = dialog.choice();
        } else {
            return;
        }
        std::string why;
        const bool ok = view->setChoice(choice, &why);
        // The height is refitted whether or not the choice took.
        fit();
        if (!ok) {
            QMessageBox box(QMessageBox::Warning, view->window()->windowTitle(),
                            QString::fromStdString(why), QMessageBox::Ok, view);
            box.setTextFormat(Qt::PlainText);
            box.exec();
            return;
        }
        // The choice is saved only after the view accepted it, so a rejected face never reaches
        // the settings.
        storeClockChoice(settings, choice);
    });
    return view;
}

}  // namespace zw::session
