/*
 * A three-page wizard (kind, values, handicap) that edits a private WizardLevel copy held in
 * wizard_ and turns it into a LEVEL when it finishes. Each page is a Page whose enter and leave
 * hooks are lambdas set in the constructor. Leaving the kind page resets the values to that kind's
 * defaults. Leaving the values page goes through readValues, which checks the candidate with
 * levelFromWizard before storing it. accept() reads the values again, adds the handicap widget's
 * state and stores the converted LEVEL in level_ only when the conversion succeeds.
 */
#include "zw/levelsui/level_wizard.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWizardPage>

#include "zw/levels/level_strings.h"
#include "zw/levels/time_text.h"
#include "zw/levelsui/handicap_widget.h"

namespace zw::levels {

namespace {

// A wizard page whose behaviour comes from two optional callbacks instead of a subclass per page,
// so each page's logic sits beside its widgets in the constructor.
class Page : public QWizardPage {
  public:
    Page(const QString& title, QWidget* parent) : QWizardPage(parent) { setTitle(title); }
    std::function<void()> onEnter;
    std::function<bool()> onLeave;
    void initializePage() override {
        if (onEnter) onEnter();
    }
    // With no onLeave set the page always lets the wizard advance; otherwise its result decides
    // whether next() or finishing moves on.
    bool validatePage() override { return !onLeave || onLeave(); }
};

// Whitespace around timeTextMs's text is trimmed before it goes into an edit field, so the field
// shows the bare time.
QString timeField(std::int64_t ms) {
    return QString::fromStdString(timeTextMs(ms)).trimmed();
}

// Kinds whose own values include a depth; the handicap page hides its depth cap for them (see the
// handicap page's onEnter).
bool ownsDepth(LevelKind k) {
    return k == LevelKind::FixedDepth || k == LevelKind::MateSearch;
}

}  // namespace

// The LEVEL is converted by wizardFromLevel and the work is done by the WizardLevel constructor.
LevelWizard::LevelWizard(const LEVEL& start, QWidget* parent)
    : LevelWizard(wizardFromLevel(start), parent) {}

LevelWizard::LevelWizard(const WizardLevel& start, QWidget* parent)
    : QWizard(parent), wizard_(start) {
    setWindowTitle(tr("Level wizard"));
    setWizardStyle(QWizard::ClassicStyle);

    auto* kindPage = new Page(tr("Kind of level"), this);
    auto* kindLayout = new QVBoxLayout(kindPage);
    kinds_ = new QButtonGroup(this);
    // Each button's id is the kind's numeric value, so kinds_->checkedId() maps straight back to a
    // LevelKind in kind(); the object name "kind<k>" lets tests find a button.
    for (int k = 0; k < LEVEL_KIND_COUNT; ++k) {
        auto* b =
            new QRadioButton(QString::fromStdString(kindName(static_cast<LevelKind>(k))), kindPage);
        b->setObjectName(QString("kind%1").arg(k));
        kinds_->addButton(b, k);
        kindLayout->addWidget(b);
    }
    kindLayout->addStretch();
    // wizard_.kind still holds the kind the values belong to, because only readValues and this
    // reset change it. Moving from the values page back to the kind page and keeping the same kind
    // therefore keeps the typed values. The handicap survives a kind change.
    kindPage->onLeave = [this] {
        // A different kind starts from that kind's values.
        if (kind() != wizard_.kind) {
            const Handicap keep = wizard_.handicap;
            wizard_ = wizardDefaults(kind());
            wizard_.handicap = keep;
        }
        return true;
    };
    addPage(kindPage);

    auto* valuesPage = new Page(tr("Values"), this);
    auto* values = new QVBoxLayout(valuesPage);
    prompt_ = new QLabel(valuesPage);
    prompt_->setObjectName("prompt");
    prompt_->setWordWrap(true);
    prompt_->setTextFormat(Qt::PlainText);
    values->addWidget(prompt_);
    auto* form = new QFormLayout;
    // The range also clamps values set later by showValuesFor; for example, a depth above 99 shows
    // as 99.
    const auto spin = [valuesPage](const char* name, int lo, int hi) {
        auto* s = new QSpinBox(valuesPage);
        s->setObjectName(name);
        s->setRange(lo, hi);
        return s;
    };
    const auto edit = [valuesPage](const char* name) {
        auto* e = new QLineEdit(valuesPage);
        e->setObjectName(name);
        e->setPlaceholderText(tr("h:mm:ss or seconds with decimals, e.g. 0.1"));
        return e;
    };
    depth_ = spin("depth", 1, 99);
    mateMoves_ = spin("mateMoves", 1, 50);
    moves1_ = spin("moves1", 1, 65535);
    moves2_ = spin("moves2", 0, 65535);
    time1_ = edit("time1");
    time2_ = edit("time2");
    depthLabel_ = new QLabel(tr("Searchdepth:"), valuesPage);
    mateLabel_ = new QLabel(tr("Moves:"), valuesPage);
    moves1Label_ = new QLabel(tr("Moves:"), valuesPage);
    time1Label_ = new QLabel(tr("Time:"), valuesPage);
    moves2Label_ = new QLabel(tr("Then moves:"), valuesPage);
    time2Label_ = new QLabel(tr("Time:"), valuesPage);
    form->addRow(depthLabel_, depth_);
    form->addRow(mateLabel_, mateMoves_);
    form->addRow(moves1Label_, moves1_);
    form->addRow(time1Label_, time1_);
    form->addRow(moves2Label_, moves2_);
    form->addRow(time2Label_, time2_);
    values->addLayout(form);
    values->addStretch();
    // Runs every time the page is entered, so defaults loaded by a kind change on the first page
    // appear in the fields.
    valuesPage->onEnter = [this] { showValuesFor(kind()); };
    valuesPage->onLeave = [this] { return readValues(); };
    addPage(valuesPage);

    auto* handicapPage = new Page(tr("Handicap"), this);
    auto* hl = new QVBoxLayout(handicapPage);
    handicap_ = new HandicapWidget(handicapPage);
    hl->addWidget(handicap_);
    handicapPage->onEnter = [this] { handicap_->setDepthCapShown(!ownsDepth(kind())); };
    addPage(handicapPage);

    // The initial setup also sets field visibility, which readValues relies on through isHidden(),
    // even if the values page is never entered.
    handicap_->setHandicap(wizard_.handicap);
    setKind(wizard_.kind);
    showValuesFor(wizard_.kind);
}

LevelKind LevelWizard::kind() const {
    const int id = kinds_->checkedId();
    // With no button checked the kind falls back to FixedDepth.
    return id < 0 ? LevelKind::FixedDepth : static_cast<LevelKind>(id);
}

void LevelWizard::setKind(LevelKind kind) {
    // button() gives null for an id with no button, so an unknown kind leaves the selection as it
    // was.
    if (auto* b = kinds_->button(static_cast<int>(kind))) b->setChecked(true);
}

void LevelWizard::showValuesFor(LevelKind k) {
    const bool depth = k == LevelKind::FixedDepth, mate = k == LevelKind::MateSearch;
    const bool tournament = k == LevelKind::Tournament, increment = k == LevelKind::Increment;
    // time1 is shown for every kind except FixedDepth, MateSearch and Infinite; time2 only for
    // Tournament and Increment. For Increment the labels become "Start time:" and "Increment:".
    const bool time1 = !depth && !mate && k != LevelKind::Infinite;
    const bool time2 = tournament || increment;
    const auto show = [](QWidget* label, QWidget* field, bool on) {
        label->setVisible(on);
        field->setVisible(on);
    };
    show(depthLabel_, depth_, depth);
    show(mateLabel_, mateMoves_, mate);
    show(moves1Label_, moves1_, tournament);
    show(time1Label_, time1_, time1);
    show(moves2Label_, moves2_, tournament);
    show(time2Label_, time2_, time2);
    time1Label_->setText(increment ? tr("Start time:") : tr("Time:"));
    time2Label_->setText(increment ? tr("Increment:") : tr("Time:"));
    prompt_->setText(QString::fromStdString(kindPrompt(k)));

    // Hidden fields are filled too, so values that do not belong to the kind pass through
    // readValues unchanged.
    depth_->setValue(wizard_.depth);
    mateMoves_->setValue(wizard_.mateMoves);
    moves1_->setValue(wizard_.moves1);
    moves2_->setValue(wizard_.moves2);
    time1_->setText(timeField(wizard_.time1Ms));
    time2_->setText(timeField(wizard_.time2Ms));
}

// Builds a candidate in w and commits it to wizard_ only when every check passes. On failure it
// shows a message and returns false, which keeps the wizard on the page.
bool LevelWizard::readValues() {
    const LevelKind k = kind();
    WizardLevel w = wizard_;
    w.kind = k;
    w.depth = depth_->value();
    w.mateMoves = mateMoves_->value();
    w.moves1 = moves1_->value();
    w.moves2 = moves2_->value();
    // Only visible time edits are parsed; hidden ones keep wizard_'s times. An unparsable text
    // such as "90" shows the invalid-format message and puts the focus on that field.
    for (auto [edit, target] : {std::pair{time1_, &w.time1Ms}, std::pair{time2_, &w.time2Ms}}) {
        if (edit->isHidden()) continue;  // not a field of this kind
        const auto ms = parseTimeTextMs(edit->text().toStdString());
        if (!ms) {
            prompts.showMessage(this, QString::fromStdString(levelString(IDS_INVALID_FORMAT)));
            edit->setFocus();
            return false;
        }
        *target = *ms;
    }
    LEVEL check{};
    std::string error;
    // The handicap is cleared for this check so that only the values page is judged, since the
    // handicap page has not been read yet; it is restored before the commit.
    w.handicap = Handicap{};
    if (!levelFromWizard(w, check, error)) {
        prompts.showMessage(this, QString::fromStdString(error));
        return false;
    }
    w.handicap = wizard_.handicap;
    wizard_ = w;
    return true;
}

// readValues runs again because the user may finish without leaving the values page. The handicap
// is taken from the widget, and level_ changes only when levelFromWizard succeeds; otherwise the
// dialog stays open with a message.
void LevelWizard::accept() {
    if (!readValues()) return;
    wizard_.handicap = handicap_->handicap();
    LEVEL l{};
    std::string error;
    if (!levelFromWizard(wizard_, l, error)) {
        prompts.showMessage(this, QString::fromStdString(error));
        return;
    }
    level_ = l;
    QWizard::accept();
}

}  // namespace zw::levels
