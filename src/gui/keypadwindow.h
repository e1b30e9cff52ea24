#pragma once

#include "keypad/directinput.h"
#include "keypad/keypadloop.h"

#include <QDialog>
#include <QMap>
#include <QTimer>

class AppState;
class Clock;
class CommSetup;
class EnvironmentOptions;
class Language;
class LineGuard;
class ParameterStore;
class Prompter;
class QMenu;
class ValueConversion;

// The drive's operation panel, drawn: the four-character display in
// seven-segment digits, the status lamps, the direct-input display and the
// six keys, which show only while the poll loop runs. Vector-drawn, so it
// stays sharp at any screen scaling.
class PanelView : public QWidget
{
    Q_OBJECT
public:
    enum class Area { None, Run, Stop, Up, Down, Mon, Ent, Direct, Close };

    explicit PanelView(QWidget *parent = nullptr);

    void setDisplay(const QString &text, quint8 lamps);
    void setDirectText(const QString &text);
    void setKeysShown(bool shown);
    void setUnitMarks(bool shown);
    void setCloseText(const QString &text);
    // Tooltips of the keys, with their keyboard keys.
    void setKeyTips(const QMap<Area, QString> &tips) { m_tips = tips; }

    QString displayText() const { return m_display; }
    quint8 lamps() const { return m_lamps; }
    bool keysShown() const { return m_keys; }
    QRectF areaRect(Area area) const;
    Area areaAt(const QPointF &pos) const;

    QSize sizeHint() const override { return {260, 420}; }

Q_SIGNALS:
    void pressed(PanelView::Area area);
    void released(PanelView::Area area, bool inside);
    void directDoubleClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    bool event(QEvent *event) override;

private:
    QString m_display = QStringLiteral("    ");
    QString m_direct;
    QString m_close;
    quint8 m_lamps = 0;
    bool m_keys = false;
    bool m_units = false;
    Area m_down = Area::None;
    QMap<Area, QString> m_tips;
};

// The key pad window: the poll loop while it is active, direct frequency
// input, the keyboard twins of the keys.
class KeypadWindow : public QDialog
{
    Q_OBJECT
public:
    KeypadWindow(AppState &state, Language &language, Prompter &prompter, const ParameterStore &store,
                 ValueConversion &conversion, const EnvironmentOptions &options, CommSetup &comm, LineGuard &guard,
                 Clock &clock, QWidget *parent = nullptr);

    void applyLanguage();
    PanelView *panel() const { return m_panel; }
    KeypadLoop &loop() { return m_loop; }
    bool directInput() const { return m_direct; }
    const DirectEntry &entry() const { return m_entry; }

    // "FC Direct Input" on or off.
    void toggleDirectInput();
    void closePad();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void poll();
    void showPhase();
    void startDirectInput();
    void endDirectInput(bool restart);
    void typeDirect(QKeyEvent *event);
    void enterDirect();
    void blinkStep();
    void pressArea(PanelView::Area area);
    void releaseArea(PanelView::Area area, bool inside);
    void warn(int message);

    AppState &m_state;
    Language &m_lang;
    Prompter &m_prompter;
    const EnvironmentOptions &m_options;
    CommSetup &m_comm;
    KeypadLoop m_loop;
    FrequencyWriter m_writer;
    DirectEntry m_entry;
    PanelView *m_panel = nullptr;
    QMenu *m_menu = nullptr;
    QAction *m_directAction = nullptr;
    QAction *m_closeAction = nullptr;
    QTimer m_start;  // the poll loop starts a moment after activation
    QTimer m_phase;  // switches the display between its two phases
    QTimer m_blink;  // a written entry blinks
    bool m_phaseB = false;
    bool m_direct = false;
    bool m_inLoop = false;
    bool m_restart = false; // direct input ended while the loop was winding down
    bool m_closing = false;
    int m_blinks = 0;
};
