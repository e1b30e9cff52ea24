/*
 * Builds the main window as a fixed-height bar with the Files and Tools menus and a tool bar, and
 * routes its commands to the start-up, communication and options objects it is given. Each menu
 * action carries its language key and English caption as properties, so ApplyLanguage can caption
 * it again from the language file. A line indicator button follows the transaction's line state
 * through lineStateChanged. Commands that reload the parameter set or touch the line do nothing
 * while a run is on the line, and closing is refused then too.
 */
#include "tmain_window.h"

#include "appstate.h"
#include "comm/commsetup.h"
#include "comm/trsset_window.h"
#include "language.h"
#include "startup.h"
#include "environmentoptions.h"
#include "tdxkoption_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>
#include <QPainter>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

namespace {

// The line indicator: red for an error, grey when idle, amber while busy.
QIcon lineIcon(Transaction::LineState s)
{
    QPixmap p(18, 18);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    // Any state other than Error and Busy draws grey.
    const QColor fill = s == Transaction::LineState::Error  ? QColor(220, 40, 40)
                        : s == Transaction::LineState::Busy ? QColor(255, 180, 0)
                                                             : QColor(140, 150, 160);
    g.setPen(QPen(fill.darker(150), 1));
    g.setBrush(fill);
    // A 14-pixel circle inset by 2 in the 18-pixel pixmap, outlined in a darker shade of its fill.
    g.drawEllipse(QRectF(2, 2, 14, 14));
    return QIcon(p);
}

} // namespace

TMain::TMain(AppState &state, Language &language, Startup &startup, CommSetup &comm, TRSset &rsset,
             TDXKOption &options, QWidget *parent)
    : QMainWindow(parent), m_state(state), m_lang(language), m_startup(startup), m_comm(comm), m_rsset(rsset),
      m_options(options)
{
    setObjectName(QStringLiteral("TMain"));
    // Menu titles stay empty until ApplyLanguage sets them.
    m_menuFiles = menuBar()->addMenu(QString());
    // The caption passed here is also kept as the fallback when the language file lacks the key.
    m_paraMakeNew = command(m_menuFiles, "ParaMakeNew", "Menu11", "New", &TMain::ParaMakeNewClick);
    m_paraMakeNew->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    m_menuFiles->addSeparator();
    m_rs232c1 = command(m_menuFiles, "RS232C1", "Menu18", "RS-232C Setup", &TMain::RS232C1Click);
    m_menuFiles->addSeparator();
    m_toolsEnd = command(m_menuFiles, "ToolsEnd", "Menu19", "Exit", &TMain::ToolsEndClick);
    m_menuTools = menuBar()->addMenu(QString());
    m_toolsSetting = command(m_menuTools, "MMItoolsSetting", "Menu51", "Environment Options", &TMain::MMItoolsSettingClick);

    m_toolBar = addToolBar(QStringLiteral("Commands"));
    m_toolBar->setObjectName(QStringLiteral("ToolBar1"));
    m_toolBar->setMovable(false);
    m_toolBar->setFloatable(false);
    // A tool button rather than an action, so it carries its own icon, tip and lineState property.
    m_toolBline = new QToolButton(m_toolBar);
    m_toolBline->setObjectName(QStringLiteral("ToolBline"));
    m_toolBline->setAutoRaise(true);
    connect(m_toolBline, &QToolButton::clicked, this, &TMain::ToolBlineClick);
    m_toolBar->addWidget(m_toolBline);
    m_toolBnew = m_toolBar->addAction(style()->standardIcon(QStyle::SP_FileIcon), QString(), this,
                                      &TMain::ParaMakeNewClick);
    m_toolBnew->setObjectName(QStringLiteral("ToolBnew"));
    m_toolBrs = m_toolBar->addAction(style()->standardIcon(QStyle::SP_DriveNetIcon), QString(), this,
                                     &TMain::RS232C1Click);
    m_toolBrs->setObjectName(QStringLiteral("ToolBrs"));
    m_toolBop = m_toolBar->addAction(style()->standardIcon(QStyle::SP_FileDialogDetailedView), QString(), this,
                                     &TMain::MMItoolsSettingClick);
    m_toolBop->setObjectName(QStringLiteral("ToolBop"));
    // Sets the indicator from the current state, so it is right before any change is signalled.
    showLineState(m_comm.transaction().lineState());
    connect(&m_comm.transaction(), &Transaction::lineStateChanged, this, [this](Transaction::LineState s) {
        showLineState(s);
        // Busy must be seen at once, even inside a long run.
        m_toolBline->repaint();
    });

    // A narrow bar: fixed height, the other windows open below it.
    setMinimumWidth(639);
    // Height 0 lets the fixed height below come from the size hint of the menu and tool bar alone.
    resize(639, 0);
    move(0, 0);
    setFixedHeight(sizeHint().height());
}

QAction *TMain::command(QMenu *menu, const char *name, const char *key, const char *caption,
                        void (TMain::*handler)())
{
    // The handler runs on triggered; the key and caption properties are what ApplyLanguage reads
    // back.
    QAction *a = menu->addAction(QString::fromUtf8(caption), this, handler);
    a->setObjectName(QLatin1String(name));
    a->setProperty("langKey", QLatin1String(key));
    a->setProperty("langDefault", QString::fromUtf8(caption));
    return a;
}

void TMain::showLineState(Transaction::LineState s)
{
    m_toolBline->setIcon(lineIcon(s));
    QString tip = m_lang.LangText(QStringLiteral("Main"), QStringLiteral("ToolB1"), QStringLiteral("Communication Check"));
    // The error text is appended only for an Error state that has a recorded line error.
    if (s == Transaction::LineState::Error && m_comm.transaction().lastError != Frames::LineError::None)
        tip += QStringLiteral("\n") + Frames::lineErrorText(m_comm.transaction().lastError);
    m_toolBline->setToolTip(tip);
    m_toolBline->setProperty("lineState", int(s));
}

void TMain::ApplyLanguage()
{
    const QString main = QStringLiteral("Main");
    m_menuFiles->setTitle(m_lang.LangText(main, QStringLiteral("Menu1"), QStringLiteral("Files")));
    m_menuTools->setTitle(m_lang.LangText(main, QStringLiteral("Menu5"), QStringLiteral("Tools")));
    // The four menu actions are captioned from their stored key and default; the tool bar actions
    // carry no such properties, so their tips are set one by one below.
    for (QAction *a : {m_paraMakeNew, m_rs232c1, m_toolsEnd, m_toolsSetting})
        a->setText(m_lang.LangText(main, a->property("langKey").toString(), a->property("langDefault").toString()));
    m_toolBnew->setToolTip(m_lang.LangText(main, QStringLiteral("ToolB2"), QStringLiteral("New")));
    m_toolBrs->setToolTip(m_lang.LangText(main, QStringLiteral("ToolB8"), QStringLiteral("RS-232C Setup")));
    m_toolBop->setToolTip(m_lang.LangText(main, QStringLiteral("ToolB19"), QStringLiteral("Environment Options")));
    // Rebuilds the line button's tip in the new language.
    showLineState(m_comm.transaction().lineState());
}

void TMain::setInverterCaption(const QString &caption)
{
    setWindowTitle(caption);
}

void TMain::ParaMakeNewClick()
{
    // The tool bar's New button calls this directly, so the menu action's enabled state is checked
    // here to guard both paths.
    if (!m_paraMakeNew->isEnabled() || m_state.running)
        return;
    // The type window opens with the language of the run; a failed load
    // leaves no parameter set to work on, so the program ends.
    if (!m_startup.SelectInverterAndLoad(true)) {
        m_state.running = false;
        QApplication::exit(0);
        return;
    }
    setInverterCaption(m_startup.caption());
    // The type window may have found the drive on other line settings.
    if (!m_options.options().StartInv())
        m_comm.LoadSettings();
    // DrvChkAct is set and DrvChkd and the recorded open failure are cleared before the views are
    // told to refill.
    m_comm.DrvChkAct = true;
    m_comm.DrvChkd = false;
    m_comm.clearOpenFailure();
    m_options.refresh();
    // Emitted last, once caption, line settings and options match the new set.
    Q_EMIT parameterSetLoaded();
}

void TMain::ToolsEndClick()
{
    if (!m_toolsEnd->isEnabled())
        return;
    close();
}

void TMain::RS232C1Click()
{
    if (!m_rs232c1->isEnabled() || m_state.running)
        return;
    m_rsset.exec();
    // The recorded open failure is cleared before the connection is checked with the settings just
    // edited.
    m_comm.clearOpenFailure();
    m_comm.CheckConnection();
}

void TMain::ToolBlineClick()
{
    if (!m_toolBline->isEnabled() || m_state.running)
        return;
    // A good connection ends here; a failed one opens the line settings once and checks again,
    // with no further retry.
    if (m_comm.CheckConnection())
        return;
    m_rsset.exec();
    m_comm.clearOpenFailure();
    m_comm.CheckConnection();
}

void TMain::MMItoolsSettingClick()
{
    if (!m_toolsSetting->isEnabled())
        return;
    m_options.refresh();
    m_options.exec();
}

void TMain::closeEvent(QCloseEvent *event)
{
    // Never while an exchange with the drive runs.
    if (m_state.running) {
        event->ignore();
        return;
    }
    // Folders are saved and the link closed only when the close is accepted.
    m_startup.saveDirectories();
    m_comm.link().close();
    event->accept();
}
