#include "tmain_window.h"

#include "appstate.h"
#include "language.h"
#include "startup.h"

#include <QAction>
#include <QCloseEvent>
#include <QMenuBar>
#include <QToolBar>

TMain::TMain(AppState &state, Language &language, Startup &startup, QWidget *parent)
    : QMainWindow(parent), m_state(state), m_lang(language), m_startup(startup)
{
    setObjectName(QStringLiteral("TMain"));
    m_menuFiles = menuBar()->addMenu(QStringLiteral("Files"));
    m_toolsEnd = m_menuFiles->addAction(QStringLiteral("Exit"), this, &TMain::ToolsEndClick);
    m_toolsEnd->setObjectName(QStringLiteral("ToolsEnd"));
    m_toolBar = addToolBar(QStringLiteral("Commands"));
    m_toolBar->setObjectName(QStringLiteral("ToolBar1"));
    m_toolBar->setMovable(false);
    m_toolBar->setFloatable(false);

    // A narrow bar: fixed height, the other windows open below it.
    setMinimumWidth(639);
    resize(639, 0);
    move(0, 0);
    setFixedHeight(sizeHint().height());
}

void TMain::ApplyLanguage()
{
    const QString main = QStringLiteral("Main");
    m_menuFiles->setTitle(m_lang.LangText(main, QStringLiteral("Menu1"), QStringLiteral("Files")));
    m_toolsEnd->setText(m_lang.LangText(main, QStringLiteral("Menu19"), QStringLiteral("Exit")));
}

void TMain::setInverterCaption(const QString &caption)
{
    setWindowTitle(caption);
}

void TMain::ToolsEndClick()
{
    if (!m_toolsEnd->isEnabled())
        return;
    close();
}

void TMain::closeEvent(QCloseEvent *event)
{
    // Never while an exchange with the drive runs.
    if (m_state.running) {
        event->ignore();
        return;
    }
    m_startup.saveDirectories();
    event->accept();
}
