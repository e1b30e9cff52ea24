#pragma once

#include <QMainWindow>

class AppState;
class Language;
class Startup;
class QAction;
class QToolBar;

// The main window: a narrow bar at the top of the screen with the menu and
// the tool bar. Commands are added here as their work becomes available.
class TMain : public QMainWindow
{
    Q_OBJECT
public:
    TMain(AppState &state, Language &language, Startup &startup, QWidget *parent = nullptr);

    // Captions, menu entries and hints from the language file.
    void ApplyLanguage();
    void setInverterCaption(const QString &caption);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void ToolsEndClick();

    AppState &m_state;
    Language &m_lang;
    Startup &m_startup;
    QMenu *m_menuFiles = nullptr;
    QAction *m_toolsEnd = nullptr;
    QToolBar *m_toolBar = nullptr;
};
