/*
 * Runs the type window over a TypeSelection. The constructor builds the type, form, CPU and
 * language lists plus a three-line probe panel and fills them from the selection. After
 * createOnShow, the first showEvent defers the selection's prepare to the event loop. If prepare
 * asks for a drive, a DriveSearch starts: its progress lights the probe labels, and its finish
 * feeds the identified drive back into the selection. Each list change goes straight into the
 * selection; fill blocks signals, so refilling the lists never loops back into the handlers.
 */
#include "gui/typedialog.h"

#include "base/appstate.h"
#include "session/drivesearch.h"
#include "session/typeselection.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// This window has no language keys: its texts are the same in every language.
const QString kFindingPorts = QStringLiteral("Finding Serial ports");
// These strings double as the prefixes showProgress matches progress texts against, so a text that
// does not start with one of them lights no label.
const QString kCheckedSettings = QStringLiteral("Checked the Parity, the Baudrate and the Protocol");
const QString kCheckedPort = QStringLiteral("Checked Port");

QComboBox *makeList(const char *name, QWidget *parent)
{
    auto *list = new QComboBox(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return list;
}

QLabel *makeLabel(const char *name, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

void fill(QComboBox *list, const QStringList &items, int index)
{
    // Signals are blocked while the list is rebuilt, so clearing and refilling never reach the
    // index handlers. An empty item list leaves no current item, and otherwise the index is used
    // as given.
    const QSignalBlocker blocker(list);
    list->clear();
    list->addItems(items);
    list->setCurrentIndex(items.isEmpty() ? -1 : index);
}

} // namespace

TypeDialog::TypeDialog(TypeSelection &selection, QWidget *parent) : QDialog(parent), m_selection(selection)
{
    setObjectName(QStringLiteral("TypeDialog"));
    setWindowTitle(QString::fromLatin1(AppState::ProgramName));
    setModal(true);

    m_type = makeList("I_TypeForm", this);
    m_form = makeList("I_CapaForm", this);
    m_cpu = makeList("I_CpuForm", this);
    m_language = makeList("LangForm", this);

    auto *grid = new QGridLayout;
    grid->addWidget(makeLabel("TypeLabel", QStringLiteral("Inverter Type-Form"), this), 0, 0, 1, 2);
    grid->addWidget(m_type, 1, 0);
    grid->addWidget(m_form, 1, 1);
    grid->addWidget(makeLabel("CpuLabel", QStringLiteral("CPU Ver."), this), 2, 0);
    grid->addWidget(m_cpu, 2, 1);
    grid->addWidget(makeLabel("LangLabel", QStringLiteral("Language"), this), 3, 0);
    grid->addWidget(m_language, 3, 1);

    // The probe's labels stay grey until reached.
    auto *probe = new QFrame(this);
    probe->setObjectName(QStringLiteral("ProbePanel"));
    probe->setFrameShape(QFrame::StyledPanel);
    auto *probeLayout = new QVBoxLayout(probe);
    m_findingPorts = makeLabel("ProbeLabel1", kFindingPorts, probe);
    m_checkedSettings = makeLabel("ProbeLabel2", kCheckedSettings, probe);
    m_checkedPort = makeLabel("ProbeLabel3", kCheckedPort, probe);
    for (QLabel *label : {m_findingPorts, m_checkedSettings, m_checkedPort}) {
        label->setEnabled(false);
        probeLayout->addWidget(label);
    }

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("ok"));
    m_ok->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(probe);
    layout->addLayout(buttons);
    // A fixed size constraint makes the window follow its contents, so it resizes as the lists
    // adjust to their longest entries.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_type, &QComboBox::currentIndexChanged, this, &TypeDialog::typeChanged);
    connect(m_cpu, &QComboBox::currentIndexChanged, this, &TypeDialog::cpuChanged);
    connect(m_form, &QComboBox::currentIndexChanged, this, &TypeDialog::formChanged);
    connect(m_language, &QComboBox::currentIndexChanged, this, &TypeDialog::languageChanged);
    connect(m_ok, &QPushButton::clicked, this, &TypeDialog::confirm);
    // Progress reported by the selection itself lights the same labels as a DriveSearch's progress
    // signal.
    m_selection.onProgress = [this](const QString &text) { showProgress(text); };

    syncFromSelection();
    // A probe that already found the drive before the window existed is shown as completed at
    // once.
    showProbeOutcome();
}

TypeDialog::~TypeDialog()
{
    m_search.reset();
    // The selection outlives the window (its confirm runs afterwards), and
    // lists emptied while the window goes away must not reach it.
    m_selection.onProgress = nullptr;
    for (QComboBox *list : {m_type, m_cpu, m_form, m_language})
        disconnect(list, nullptr, this, nullptr);
}

bool TypeDialog::searching() const
{
    return m_search && m_search->isRunning();
}

void TypeDialog::syncFromSelection()
{
    const TypeSelection &s = m_selection;
    fill(m_language, s.languages, s.langIndex);
    fill(m_type, s.types, s.typeIndex);
    fill(m_cpu, s.cpuVersions, s.cpuIndex);
    fill(m_form, s.forms, s.formIndex);
    m_language->setEnabled(s.languageEnabled);
}

void TypeDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_createOnShow)
        return;
    // Cleared before deferring, so a later show of the same window does not prepare again.
    m_createOnShow = false;
    // A zero-delay timer runs prepare from the event loop once showEvent has returned, instead of
    // inside it.
    QTimer::singleShot(0, this, [this] {
        bool wantsDrive = false;
        if (!m_selection.prepare(&wantsDrive)) { // no inverter data at all: the start-up ends
            // Closes as accepted directly; there is no search to stop yet.
            QDialog::accept();
            return;
        }
        syncFromSelection();
        if (!wantsDrive)
            return;
        m_search = m_selection.startDriveSearch();
        // A null search means none started, and the window stays a plain choice by hand.
        if (!m_search)
            return;
        connect(m_search.get(), &DriveSearch::progress, this, &TypeDialog::showProgress);
        connect(m_search.get(), &DriveSearch::finished, this, &TypeDialog::driveSearched);
    });
}

void TypeDialog::driveSearched()
{
    // The found drive is applied, and the header's rule holds here: its find is preselected only
    // while the user has not changed type, CPU or form by hand. The language alone does not count
    // as a hand choice.
    m_selection.applyIdentification(m_search->result(), true, !m_userChose);
    syncFromSelection();
    showProbeOutcome();
}

void TypeDialog::showProgress(const QString &text)
{
    // Lights the label whose prefix the text starts with. Only the checked-port label also takes
    // the text itself, so it can show the port. Texts matching no prefix are ignored.
    if (text.startsWith(kFindingPorts)) {
        m_findingPorts->setEnabled(true);
    } else if (text.startsWith(kCheckedSettings)) {
        m_checkedSettings->setEnabled(true);
    } else if (text.startsWith(kCheckedPort)) {
        m_checkedPort->setEnabled(true);
        m_checkedPort->setText(text);
    }
}

void TypeDialog::showProbeOutcome()
{
    const TypeSelection::Identification &ident = m_selection.lastIdentification();
    // Replays all three steps, with the port appended to the checked-port text, only when the last
    // probe found the drive.
    if (!ident.probe.found)
        return;
    showProgress(kFindingPorts);
    showProgress(kCheckedPort + QStringLiteral(": ") + ident.probe.port);
    showProgress(kCheckedSettings);
}

void TypeDialog::typeChanged(int index)
{
    // A negative index means the list has no current item and is ignored. Type and CPU changes
    // refill every list from the selection; a form change only records the choice.
    if (index < 0)
        return;
    m_userChose = true;
    m_selection.setType(index);
    syncFromSelection();
}

void TypeDialog::cpuChanged(int index)
{
    if (index < 0)
        return;
    m_userChose = true;
    m_selection.setCpu(index);
    syncFromSelection();
}

void TypeDialog::formChanged(int index)
{
    if (index < 0)
        return;
    m_userChose = true;
    m_selection.setForm(index);
}

void TypeDialog::languageChanged(int index)
{
    if (index >= 0)
        m_selection.setLanguage(index);
}

void TypeDialog::confirm()
{
    // The user did not wait for the drive: what the lists show is the choice.
    if (m_search)
        m_search->stop();
    accept();
}

void TypeDialog::reject()
{
    confirm();
}
