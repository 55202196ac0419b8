#pragma once
// Questions and messages of the level dialogs, replaceable so that tests answer
// them instead of a person.
#include <QString>
#include <functional>

class QWidget;

namespace zw::levels {

struct DialogPrompts {
    std::function<bool(QWidget* parent, const QString& question)> askYesNo;
    std::function<void(QWidget* parent, const QString& message)> showMessage;

    // Message boxes.
    static DialogPrompts standard();
};

}  // namespace zw::levels
