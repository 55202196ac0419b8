/*
 * Builds the default prompts: a yes/no question that is true only for Yes, and a warning with an
 * OK button. Both are titled with the parent's window title, or with no title when there is no
 * parent.
 */
#include "zw/levelsui/messages.h"

#include <QMessageBox>

namespace zw::levels {

DialogPrompts DialogPrompts::standard() {
    return {[](QWidget* parent, const QString& question) {
                return QMessageBox::question(parent, parent ? parent->windowTitle() : QString(),
                                             question) == QMessageBox::Yes;
            },
            [](QWidget* parent, const QString& message) {
                QMessageBox box(QMessageBox::Warning, parent ? parent->windowTitle() : QString(),
                                message, QMessageBox::Ok, parent);
                // Plain text so the message is never read as rich text.
                box.setTextFormat(Qt::PlainText);
                box.exec();
            }};
}

}  // namespace zw::levels
