/*
 * A three-page wizard that collects an engine entry name and, for engines without their own
 * profile, the protocol and WinBoard answers, then imports the engine. The first page validates
 * the name on every edit. nextId skips the details page when the executable brings its own
 * profile. request gathers the widgets into an ImportRequest. accept closes the wizard only after
 * importEngine succeeds; otherwise it shows the error and stays open.
 */
#include "zw/enginedialogs/import_wizard.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QVBoxLayout>
#include <QWizardPage>

#include "zw/engineadapter/engine_profile.h"

namespace zw::enginedialogs {

namespace {

class ProfileKeyPage : public QWizardPage {
  public:
    ProfileKeyPage(QComboBox* key, QLabel* problem) : key_(key), problem_(problem) {}
    // QWizard calls this to enable the next button, and it also refreshes the problem label. The
    // label stays blank while the field is empty, even though the page is then incomplete.
    bool isComplete() const override {
        const std::string why = profileKeyError(key_->currentText().toStdString());
        problem_->setText(key_->currentText().isEmpty() ? QString() : QString::fromStdString(why));
        return why.empty();
    }

  private:
    QComboBox* key_;
    QLabel* problem_;
};

// Items carry 0 and 1 as data, which request turns into booleans.
QComboBox* yesNo(QWidget* parent, bool yes) {
    auto* box = new QComboBox(parent);
    box->addItem(QObject::tr("No"), 0);
    box->addItem(QObject::tr("Yes"), 1);
    box->setCurrentIndex(yes ? 1 : 0);
    return box;
}

}  // namespace

ImportWizard::ImportWizard(std::filesystem::path profileDir, std::filesystem::path executable,
                           QWidget* parent)
    : QWizard(parent),
      profileDir_(std::move(profileDir)),
      executable_(std::move(executable)),
      ownProfile_(hasOwnProfile(executable_)) {
    setWindowTitle(tr("Wizard"));
    setOption(QWizard::NoBackButtonOnStartPage);

    auto* problem = new QLabel;
    problem->setWordWrap(true);
    key_ = new QComboBox;
    key_->setObjectName(QStringLiteral("profileKey"));
    key_->setEditable(true);
    // Existing entry names are offered so that one can be overwritten on purpose. The text starts
    // as the name suggested from the executable.
    for (const std::string& k : profileKeys(profileDir_)) key_->addItem(QString::fromStdString(k));
    key_->setCurrentText(QString::fromStdString(suggestedKey(executable_)));
    auto* page1 = new ProfileKeyPage(key_, problem);
    page1->setTitle(tr("Import winboard engine - Page 1 of 3"));
    page1->setSubTitle(QString::fromStdString(executable_.string()));
    {
        auto* l = new QVBoxLayout(page1);
        l->addWidget(new QLabel(tr("Name of the engine entry:")));
        l->addWidget(key_);
        auto* warn = new QLabel(
            tr("If you pick an existing name, then that engine entry will be overwritten with the "
               "engine you have selected for import !"));
        warn->setWordWrap(true);
        l->addWidget(warn);
        l->addWidget(problem);
        l->addStretch();
    }
    // Re-evaluates isComplete whenever the name text changes.
    connect(key_, &QComboBox::currentTextChanged, page1, &QWizardPage::completeChanged);
    setPage(KeyPage, page1);

    auto* page2 = new QWizardPage;
    page2->setTitle(tr("Import winboard engine - Page 2 of 3"));
    // The engine name field starts as the executable's file name.
    name_ = new QLineEdit(QString::fromStdString(executable_.filename().string()), page2);
    protocol_ = new QComboBox(page2);
    // Each choice's stored text must be an integer, since std::stoi throws otherwise.
    for (const ChoiceItem& c : parseChoiceList(PROTOCOL_CHOICES))
        protocol_->addItem(QString::fromStdString(c.shown), std::stoi(c.stored));
    // WinBoard 2 is preselected.
    protocol_->setCurrentIndex(protocol_->findData(int(PROTOCOL_WINBOARD2)));
    // Every answer except invert score defaults to yes.
    setPosition_ = yesNo(page2, true);
    analyse_ = yesNo(page2, true);
    ponder_ = yesNo(page2, true);
    invert_ = yesNo(page2, false);
    {
        auto* f = new QFormLayout(page2);
        f->addRow(tr("Engine name and version:"), name_);
        f->addRow(tr("Engine protocol:"), protocol_);
        f->addRow(tr("Set position:"), setPosition_);
        f->addRow(tr("Analyse mode:"), analyse_);
        f->addRow(tr("Pondering:"), ponder_);
        f->addRow(tr("Invert score:"), invert_);
    }
    setPage(DetailsPage, page2);

    auto* page3 = new QWizardPage;
    page3->setTitle(tr("Import winboard engine - Page 3 of 3"));
    {
        auto* l = new QVBoxLayout(page3);
        auto* text = new QLabel(
            ownProfile_ ? tr("The engine brings its own profile; only its location is recorded. "
                             "Press Finish to add it.")
                        : tr("Press Finish to add the engine."));
        text->setWordWrap(true);
        l->addWidget(text);
    }
    setPage(FinishPage, page3);
    setStartId(KeyPage);
}

void ImportWizard::preset(int protocol, const std::string& name) {
    // An unknown protocol or an empty name leaves the current selection or text as it was.
    if (const int i = protocol_->findData(protocol); i >= 0) protocol_->setCurrentIndex(i);
    if (!name.empty()) name_->setText(QString::fromStdString(name));
}

int ImportWizard::nextId() const {
    switch (currentId()) {
        case KeyPage:
            // An engine with its own profile jumps from the name page straight to the finish page.
            return ownProfile_ ? FinishPage : DetailsPage;
        case DetailsPage:
            return FinishPage;
        default:
            // -1 ends the page sequence after the finish page.
            return -1;
    }
}

ImportRequest ImportWizard::request() const {
    ImportRequest r;
    r.key = key_->currentText().toStdString();
    r.executable = executable_;
    r.nameRev = name_->text().toStdString();
    // The protocol is taken from the item data, the integers parsed from the choice list.
    r.protocol = protocol_->currentData().toInt();
    r.setPosition = setPosition_->currentData().toInt() != 0;
    r.analyse = analyse_->currentData().toInt() != 0;
    r.ponder = ponder_->currentData().toInt() != 0;
    r.invertScore = invert_->currentData().toInt() != 0;
    return r;
}

void ImportWizard::accept() {
    error_.clear();
    // Cleared first so that error_ is empty after a successful import.
    if (failed(importEngine(profileDir_, request(), &error_))) {
        // On failure, a modal warning shows the reason and the wizard stays open for correction.
        // QWizard::accept is reached only on success.
        QMessageBox box(QMessageBox::Warning, windowTitle(), QString::fromStdString(error_),
                        QMessageBox::Ok, this);
        box.setTextFormat(Qt::PlainText);
        box.exec();
        return;
    }
    QWizard::accept();
}

}  // namespace zw::enginedialogs
