#include "zw/analysisui/annotation_view.h"

namespace zw::analysisui {

AnnotationView::AnnotationView(GameController& controller, QWidget* parent)
    : QPlainTextEdit(parent), ctl_(&controller) {
    setObjectName(QStringLiteral("AnnotationView"));
    setWindowTitle(tr("Annotation"));
    controller.addView(this);
    connect(&controller, &QObject::destroyed, this, [this] {
        setReadOnly(true);
        loading_ = true;
        clear();
        loading_ = false;
    });
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!loading_) writeBack();
    });
    showCurrent();
}

AnnotationView::~AnnotationView() {
    if (ctl_) ctl_->removeView(this);
}

void AnnotationView::onUpdate(View*, int code, const Hint*) {
    switch (code) {
        case VIEW_MOVE:
        case VIEW_BACK:
        case VIEW_NAVIGATED:
            showCurrent();
            break;
        case VIEW_NEW_GAME:
            showEntry(-1);  // a new game opens with its introduction
            break;
        case VIEW_DETAILS:
            // Our own edit announced to the other views needs no reload.
            if (!writing_) showEntry(index_);
            break;
        default:
            break;
    }
}

void AnnotationView::showCurrent() {
    if (!ctl_) return;
    std::int32_t ix = -1;
    ctl_->game()->get_CurrentMoveIndex(&ix);
    showEntry(ix);
}

void AnnotationView::showEntry(std::int32_t ix) {
    if (!ctl_) return;
    std::string text;
    if (ctl_->game()->get_Annotations(ix, &text) != S_OK) text.clear();
    const QString shown = QString::fromStdString(text);
    index_ = ix;
    if (shown == toPlainText()) return;  // keeps the cursor while typing
    loading_ = true;
    setPlainText(shown);
    loading_ = false;
}

void AnnotationView::writeBack() {
    if (!ctl_) return;
    // The entry the text was shown for, even if the game moved on without telling.
    ctl_->game()->put_Annotations(index_, toPlainText().toStdString());
    writing_ = true;
    ctl_->notifyViews(VIEW_DETAILS);
    writing_ = false;
}

}  // namespace zw::analysisui
