#pragma once

#include "comm/transaction.h"

#include <QMainWindow>

class AppState;
class CommSetup;
class Language;
class Startup;
class TDXKOption;
class TRSset;
class QAction;
class QToolBar;
class QToolButton;

// The main window: a narrow bar at the top of the screen with the menu and
// the tool bar. Commands are added here as their work becomes available.
class TMain : public QMainWindow
{
    Q_OBJECT
public:
    TMain(AppState &state, Language &language, Startup &startup, CommSetup &comm, TRSset &rsset,
          TDXKOption &options, QWidget *parent = nullptr);

    // Captions, menu entries and hints from the language file.
    void ApplyLanguage();
    void setInverterCaption(const QString &caption);

    // Commands.
    void ParaMakeNewClick();
    void ToolsEndClick();
    void RS232C1Click();
    void ToolBlineClick();
    void MMItoolsSettingClick();

Q_SIGNALS:
    // A new parameter set was loaded (New): views over the store refill.
    void parameterSetLoaded();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void showLineState(Transaction::LineState state);
    QAction *command(QMenu *menu, const char *name, const char *key, const char *caption, void (TMain::*handler)());

    AppState &m_state;
    Language &m_lang;
    Startup &m_startup;
    CommSetup &m_comm;
    TRSset &m_rsset;
    TDXKOption &m_options;
    QMenu *m_menuFiles = nullptr;
    QMenu *m_menuTools = nullptr;
    QAction *m_paraMakeNew = nullptr;
    QAction *m_rs232c1 = nullptr;
    QAction *m_toolsEnd = nullptr;
    QAction *m_toolsSetting = nullptr;
    QToolBar *m_toolBar = nullptr;
    QToolButton *m_toolBline = nullptr;
    QAction *m_toolBnew = nullptr;
    QAction *m_toolBrs = nullptr;
    QAction *m_toolBop = nullptr;
};
