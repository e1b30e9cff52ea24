/*
 * Shows the text report of a finished run in a read-only fixed-pitch view placed under the main
 * window, with Print, Save and a Copy action. The constructor builds the widgets and wires the
 * commands. Every show reads the report, the "WorkingRep" captions and the geometry again. Print
 * builds one PrintPreviewWindow on first use and gives it a factory that makes a TextReport from
 * the report's lines. Save leaves the writing to the report itself and shows where the file went
 * in a note beside the buttons.
 */
#include "gui/resultwindow.h"

#include "gui/onscreen.h"
#include "gui/printpreviewwindow.h"

#include "base/appstate.h"
#include "base/language.h"
#include "base/prompter.h"
#include "comm/commsetup.h"
#include "print/textreport.h"
#include "transfer/resultreport.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QFontDatabase>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

ResultWindow::ResultWindow(const ResultReport &report, AppState &state, const Language &language,
                           Prompter &prompter, const EnvironmentOptions &options, CommSetup &comm, bool printEnabled,
                           QWidget *parent)
    : QDialog(parent), m_report(report), m_state(state), m_lang(language), m_prompter(prompter), m_options(options),
      m_comm(comm), m_printEnabled(printEnabled), m_disp(new QPlainTextEdit(this)), m_print(new QPushButton(this)),
      m_save(new QPushButton(this)), m_saveNote(new QLabel(this))
{
    setObjectName(QStringLiteral("ResultWindow"));
    m_disp->setObjectName(QStringLiteral("ResultDisp"));
    m_disp->setReadOnly(true);
    m_disp->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_disp->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The comparison lines line up in columns.
    m_disp->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // A custom menu, so right-clicking the view offers only the Copy action below.
    m_disp->setContextMenuPolicy(Qt::CustomContextMenu);
    auto *copy = new QAction(tr("Copy"), this);
    copy->setObjectName(QStringLiteral("PopRepCopy"));
    copy->setShortcut(QKeySequence::Copy);
    // Added to the dialog as well as to the menu, so Ctrl+C works anywhere in the window and not
    // only while the menu is open.
    addAction(copy);
    connect(copy, &QAction::triggered, this, &ResultWindow::copyReport);
    connect(m_disp, &QWidget::customContextMenuRequested, this, [this, copy](const QPoint &at) {
        QMenu menu(this);
        menu.addAction(copy);
        menu.exec(m_disp->mapToGlobal(at));
    });
    m_print->setObjectName(QStringLiteral("Button1"));
    m_save->setObjectName(QStringLiteral("Button2"));
    m_saveNote->setObjectName(QStringLiteral("SaveNote"));
    m_saveNote->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Hidden until setSaveNote has something to say.
    m_saveNote->hide();
    auto *buttons = new QHBoxLayout;
    // Stretch factor 1 lets the note take the free width and keeps Print and Save at the right
    // edge.
    buttons->addWidget(m_saveNote, 1);
    buttons->addWidget(m_print);
    buttons->addWidget(m_save);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_disp);
    layout->addLayout(buttons);
    connect(m_print, &QPushButton::clicked, this, &ResultWindow::print);
    connect(m_save, &QPushButton::clicked, this, &ResultWindow::save);
    // Filled at once, so the view has its text even before the first show; showReport sets it
    // again on every show.
    m_disp->setPlainText(m_report.text());
}

void ResultWindow::showReport()
{
    if (QWidget *main = parentWidget()) {
        const QRect r = main->frameGeometry();
        // The dialog fills what is left of 480 pixels below the main window, but is never lower
        // than 120: a frame 90 high gives 390, one 420 high gives 60, which is raised to 120.
        const int height = qMax(120, 480 - r.height());
        setMinimumSize(360, height);
        // Placed right under the main window, left edges aligned, at least 360 wide, then kept on
        // screen.
        setGeometry(keptOnScreen(QRect(r.left(), r.top() + r.height(), qMax(width(), 360), height), main));
    }
    auto t = [this](const char *key, const char *def) {
        return m_lang.text(QStringLiteral("WorkingRep"), QLatin1String(key), QLatin1String(def));
    };
    setWindowTitle(m_report.title(m_lang));
    m_print->setText(t("Button1", "Print"));
    m_save->setText(t("Button2", "Save"));
    m_disp->setPlainText(m_report.text());
    // Each show opens the report at its first line.
    m_disp->moveCursor(QTextCursor::Start);
    m_disp->setFocus();
    m_print->setEnabled(m_printEnabled);
}

void ResultWindow::showEvent(QShowEvent *event)
{
    showReport();
    // The report and the geometry are set before the base show, so the window appears in its final
    // state.
    QDialog::showEvent(event);
}

void ResultWindow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        m_comm.tableActive = false;
    QDialog::changeEvent(event);
}

void ResultWindow::print()
{
    // print() is public, so the flag is checked here too and not only through the button's enabled
    // state.
    if (!m_printEnabled)
        return;
    // The preview is made once and reused for later clicks; as a child of this window it is
    // deleted with it.
    if (!m_preview) {
        m_preview = new PrintPreviewWindow(
            m_state, m_lang, m_prompter,
            [this]() -> std::unique_ptr<PagedReport> {
                const QString title =
                    m_lang.text(QStringLiteral("WorkingRep"), QStringLiteral("Title"), QStringLiteral("DXK740R"));
                // The page title is the "WorkingRep" Title text, two spaces, then the report's own
                // title.
                return std::make_unique<TextReport>(title + QStringLiteral("  ") + m_report.title(m_lang),
                                                    m_report.lines, PageSetup::load(m_state.settings));
            },
            this);
        m_preview->setModal(true);
    }
    m_preview->showReport();
}

void ResultWindow::save()
{
    // The wait cursor covers the whole save, including any prompts the report may raise through
    // the prompter.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    const QString path =
        m_report.save(m_options, m_lang, m_prompter, m_state.userDir, QDateTime::currentDateTime(), &error);
    QApplication::restoreOverrideCursor();
    // An error box appears only when nothing was saved and an error text came back; an empty path
    // with an empty error shows nothing and leaves the note as it was.
    if (path.isEmpty() && !error.isEmpty())
        m_prompter.message(m_lang.caption(), error, Prompter::Icon::Error, Prompter::Buttons::Ok);
    if (!path.isEmpty())
        setSaveNote(path);
}

void ResultWindow::setSaveNote(const QString &savedPath, const QString &error)
{
    // An error wins over a path; with neither, the text is empty and the note is hidden. For
    // example a path of "C:/Users/a/r.txt" is shown as "Saved in C:\Users\a\r.txt" on Windows.
    const QString text = !error.isEmpty() ? error
                         : savedPath.isEmpty()
                             ? QString()
                             : m_lang.text(QStringLiteral("WorkingRep"), QStringLiteral("SavedIn"), QStringLiteral("Saved in %1"))
                                   .arg(QDir::toNativeSeparators(savedPath));
    m_saveNote->setText(text);
    m_saveNote->setVisible(!text.isEmpty());
}

QString ResultWindow::saveNote() const
{
    // A hidden note counts as no note, even if it still holds old text.
    return m_saveNote->isVisible() ? m_saveNote->text() : QString();
}

void ResultWindow::copyReport()
{
    // Copies only the selection. QTextCursor separates lines with U+2029, which is turned into
    // '\n' so other programs see normal line breaks. With nothing selected the clipboard gets an
    // empty text.
    const QString selected = m_disp->textCursor().selectedText().replace(QChar::ParagraphSeparator, u'\n');
    QGuiApplication::clipboard()->setText(selected);
}
