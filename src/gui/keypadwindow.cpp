/*
 * Draws and drives an on-screen copy of a drive's key pad. PanelView paints a fixed 260 x 420 grid
 * scaled to the widget: a four-digit segment display, seven lamps, a direct-input window, six keys
 * and a Close label. It turns mouse use on those areas into pressed, released and
 * directDoubleClicked signals. KeypadWindow passes those signals, and keyboard twins of the keys,
 * to a KeypadLoop whose run() is called from poll; its displayRead signal and a phase timer
 * alternate the loop's two display phases. Direct input stops the loop, collects an entry in a
 * DirectEntry, writes it through a FrequencyWriter, blinks it and restarts polling; the flags
 * m_inLoop, m_direct, m_closing and m_restart decide when the start timer may run the loop again.
 */
#include "gui/keypadwindow.h"

#include "base/appstate.h"
#include "base/inifile.h"
#include "base/language.h"
#include "base/prompter.h"
#include "comm/commsetup.h"
#include "keypad/panelfont.h"
#include "model/environmentoptions.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

// The Language section the window's texts are read from.
const QString kSection = QStringLiteral("KeyPad");

// The panel is drawn on a 260 x 420 grid, scaled to the widget.
constexpr QSizeF kGrid(260, 420);

// Colours of lit and unlit segments and decimal points.
const QColor kLit(255, 40, 32);
const QColor kUnlit(70, 14, 12);

// A key's place on the grid, its caption and its face colour; areaRect and areaAt search kKeys by
// area and by point.
struct KeyFace
{
    PanelView::Area area;
    QRectF rect;
    const char *label;
    QColor face;
};

const KeyFace kKeys[] = {
    {PanelView::Area::Mon, {24, 228, 64, 44}, "MON", QColor(92, 98, 106)},
    {PanelView::Area::Up, {98, 228, 64, 44}, "\u25B2", QColor(92, 98, 106)},
    {PanelView::Area::Ent, {172, 228, 64, 44}, "ENT", QColor(92, 98, 106)},
    {PanelView::Area::Run, {24, 290, 64, 44}, "RUN", QColor(46, 120, 70)},
    {PanelView::Area::Down, {98, 290, 64, 44}, "\u25BC", QColor(92, 98, 106)},
    {PanelView::Area::Stop, {172, 290, 64, 44}, "STOP", QColor(150, 46, 40)},
};

// These grid rectangles serve both painting and hit testing, so moving one moves both.
const QRectF kDisplayWindow(20, 20, 220, 96);
const QRectF kDirectArea(20, 166, 220, 46);
const QRectF kCloseArea(176, 372, 64, 26);

struct LampFace
{
    quint8 bit;
    const char *label;
};
// The lamps in drawing order, each a PanelFont bit of the lamp mask given to setDisplay;
// paintEvent spaces them 32 units apart from x = 34.
const LampFace kLamps[] = {{PanelFont::Run, "RUN"}, {PanelFont::Vector, "VEC"}, {PanelFont::Economy, "ECN"},
                           {PanelFont::Monitor, "MON"}, {PanelFont::Program, "PRG"}, {PanelFont::Pc, "PC"},
                           {PanelFont::Fault, "PF"}};

// One segment: a bar with pointed ends from p to q, t thick.
QPolygonF segmentBar(QPointF p, QPointF q, qreal t)
{
    // Bars are only horizontal or vertical: equal y values mean horizontal, anything else is drawn
    // as vertical. Example: p = (10,5), q = (30,5), t = 4 gives the hexagon (10,5), (12,3),
    // (28,3), (30,5), (28,7), (12,7).
    const bool across = qFuzzyCompare(p.y(), q.y());
    const qreal h = t / 2;
    if (across)
        return QPolygonF({p, {p.x() + h, p.y() - h}, {q.x() - h, q.y() - h}, q, {q.x() - h, q.y() + h},
                          {p.x() + h, p.y() + h}});
    return QPolygonF({p, {p.x() + h, p.y() + h}, {q.x() + h, q.y() - h}, q, {q.x() - h, q.y() - h},
                      {p.x() - h, p.y() + h}});
}

// A character of the panel font as its segments, in cell; unlit segments
// faintly, as on the real display.
void drawCharacter(QPainter &p, const QRectF &cell, QChar c, bool unlitShown)
{
    // Bits 0 to 6 of the pattern light segments a to g in the order of segs below, and the Point
    // bit lights the decimal point.
    const quint8 bits = PanelFont::pattern(c);
    const qreal w = cell.width();
    // Thickness is a fifth of the cell width and the gap at each joint is 18% of that; a 34-wide
    // cell gives t = 6.8 and g of about 1.22.
    const qreal t = w * 0.2;
    const qreal g = t * 0.18;
    // The bar ends are inset by half a thickness so that the pointed tips stay inside the cell.
    const qreal x0 = cell.left() + t / 2, x1 = cell.right() - t / 2;
    const qreal y0 = cell.top() + t / 2, ym = cell.center().y(), y1 = cell.bottom() - t / 2;
    const QPolygonF segs[7] = {
        segmentBar({x0 + g, y0}, {x1 - g, y0}, t), // a
        segmentBar({x1, y0 + g}, {x1, ym - g}, t), // b
        segmentBar({x1, ym + g}, {x1, y1 - g}, t), // c
        segmentBar({x0 + g, y1}, {x1 - g, y1}, t), // d
        segmentBar({x0, ym + g}, {x0, y1 - g}, t), // e
        segmentBar({x0, y0 + g}, {x0, ym - g}, t), // f
        segmentBar({x0 + g, ym}, {x1 - g, ym}, t), // g
    };
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 7; ++i) {
        const bool on = bits & (1u << i);
        if (!on && !unlitShown)
            continue;
        p.setBrush(on ? kLit : kUnlit);
        p.drawPolygon(segs[i]);
    }
    const bool point = bits & PanelFont::Point;
    if (point || unlitShown) {
        p.setBrush(point ? kLit : kUnlit);
        // The decimal point sits to the right of the cell on the bottom line, so the step between
        // cells must leave room for it.
        p.drawEllipse(QPointF(cell.right() + t * 0.75, y1), t * 0.5, t * 0.5);
    }
}

void drawDigits(QPainter &p, const QString &text, QPointF origin, QSizeF cell, qreal step, bool unlitShown)
{
    p.save();
    // The panel's digits lean a little.
    p.translate(origin.x() + cell.height() * 0.08, origin.y());
    // The shear moves x by -0.08 times y, so lower points move left and the digits lean right; the
    // translate above shifts right by 8% of the cell height so the bottoms land back at origin.
    p.shear(-0.08, 0);
    // Always four cells: a shorter text is padded with spaces and a longer one is cut at four.
    for (int i = 0; i < 4; ++i)
        drawCharacter(p, QRectF(QPointF(i * step, 0), cell), i < text.size() ? text.at(i) : QChar(u' '), unlitShown);
    p.restore();
}

} // namespace

// ---------------------------------------------------------------- PanelView

PanelView::PanelView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PanelView"));
    // The minimum 195 x 315 is three quarters of the grid.
    setMinimumSize(195, 315);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void PanelView::setDisplay(const QString &text, quint8 lamps)
{
    // An unchanged text and lamp mask skip the repaint.
    if (text == m_display && lamps == m_lamps)
        return;
    m_display = text;
    m_lamps = lamps;
    update();
}

void PanelView::setDirectText(const QString &text)
{
    m_direct = text;
    update();
}

void PanelView::setKeysShown(bool shown)
{
    m_keys = shown;
    // Hiding the keys also clears the key shown pressed, without emitting released.
    if (!shown)
        m_down = Area::None;
    update();
}

void PanelView::setUnitMarks(bool shown)
{
    m_units = shown;
    update();
}

void PanelView::setCloseText(const QString &text)
{
    m_close = text;
    update();
}

QRectF PanelView::areaRect(Area area) const
{
    for (const KeyFace &k : kKeys)
        if (k.area == area)
            return k.rect;
    if (area == Area::Direct)
        return kDirectArea;
    if (area == Area::Close)
        return kCloseArea;
    return {};
}

// Scales the grid uniformly by the smaller ratio and centres it; a 390 x 420 widget gives s =
// min(1.5, 1) = 1 and a margin of 65 pixels on each side.
static QTransform gridTransform(const QSize &size)
{
    const qreal s = qMin(size.width() / kGrid.width(), size.height() / kGrid.height());
    QTransform t;
    t.translate((size.width() - kGrid.width() * s) / 2, (size.height() - kGrid.height() * s) / 2);
    t.scale(s, s);
    return t;
}

PanelView::Area PanelView::areaAt(const QPointF &pos) const
{
    // Maps the widget point back into grid units, the inverse of the transform paintEvent draws
    // with.
    const QPointF at = gridTransform(size()).inverted().map(pos);
    // Keys are hit only while shown; otherwise a click on one finds None, since no other area
    // overlaps them.
    if (m_keys)
        for (const KeyFace &k : kKeys)
            if (k.rect.contains(at))
                return k.area;
    if (kDirectArea.contains(at))
        return Area::Direct;
    if (kCloseArea.contains(at))
        return Area::Close;
    return Area::None;
}

void PanelView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), palette().window());
    p.setTransform(gridTransform(size()));

    // The body.
    QLinearGradient body(0, 0, 0, kGrid.height());
    body.setColorAt(0, QColor(66, 72, 80));
    body.setColorAt(1, QColor(34, 38, 43));
    p.setPen(QPen(QColor(20, 22, 25), 2));
    p.setBrush(body);
    p.drawRoundedRect(QRectF(4, 4, kGrid.width() - 8, kGrid.height() - 8), 14, 14);

    // The display.
    p.setPen(QPen(QColor(10, 10, 10), 1.5));
    p.setBrush(QColor(22, 6, 6));
    p.drawRoundedRect(kDisplayWindow, 6, 6);
    // The main display always draws its unlit segments faintly, so empty places still show their
    // shape.
    drawDigits(p, m_display, {30, 36}, {34, 62}, 44, true);
    if (m_units) {
        QFont f = font();
        f.setPixelSize(11);
        f.setBold(true);
        p.setFont(f);
        const char *marks[] = {"Hz", "A", "%"};
        for (int i = 0; i < 3; ++i) {
            p.setPen(QColor(200, 200, 200));
            p.drawText(QRectF(208, 36 + i * 22, 30, 18), Qt::AlignCenter, QString::fromLatin1(marks[i]));
        }
    }

    // The lamps.
    QFont small = font();
    small.setPixelSize(9);
    small.setBold(true);
    p.setFont(small);
    for (int i = 0; i < 7; ++i) {
        const QPointF c(34 + i * 32, 132);
        const bool on = m_lamps & kLamps[i].bit;
        QRadialGradient glow(c, 6);
        // The Fault lamp glows red when lit, every other lamp green.
        glow.setColorAt(0, on ? (kLamps[i].bit == PanelFont::Fault ? QColor(255, 90, 80) : QColor(120, 255, 120))
                              : QColor(60, 66, 60));
        glow.setColorAt(1, on ? (kLamps[i].bit == PanelFont::Fault ? QColor(190, 20, 10) : QColor(20, 170, 40))
                              : QColor(36, 40, 36));
        p.setPen(QPen(QColor(15, 15, 15), 1));
        p.setBrush(glow);
        p.drawEllipse(c, 5.5, 5.5);
        p.setPen(QColor(215, 215, 215));
        p.drawText(QRectF(c.x() - 16, 141, 32, 12), Qt::AlignCenter, QString::fromLatin1(kLamps[i].label));
    }

    // The direct-input display.
    p.setPen(QColor(215, 215, 215));
    QFont label = font();
    label.setPixelSize(12);
    label.setBold(true);
    p.setFont(label);
    p.drawText(QRectF(kDirectArea.left(), kDirectArea.top(), 86, kDirectArea.height()), Qt::AlignCenter,
               QStringLiteral("FC"));
    p.setPen(QPen(QColor(10, 10, 10), 1.5));
    p.setBrush(QColor(22, 6, 6));
    const QRectF fcWindow(kDirectArea.left() + 92, kDirectArea.top() + 4, 124, kDirectArea.height() - 8);
    p.drawRoundedRect(fcWindow, 4, 4);
    // The direct-input window draws faint unlit segments only while it holds text; with empty text
    // they are left out.
    drawDigits(p, m_direct, {fcWindow.left() + 12, fcWindow.top() + 6}, {17, 26}, 26, !m_direct.isEmpty());

    // The keys: live while the loop runs.
    QFont keyFont = font();
    keyFont.setPixelSize(13);
    keyFont.setBold(true);
    p.setFont(keyFont);
    for (const KeyFace &k : kKeys) {
        // The pressed key is drawn darker and one unit lower.
        const bool down = m_down == k.area;
        QLinearGradient face(k.rect.topLeft(), k.rect.bottomLeft());
        // While the loop is not running, the keys are darker and their captions grey.
        const QColor base = m_keys ? k.face : k.face.darker(150);
        face.setColorAt(0, down ? base.darker(130) : base.lighter(125));
        face.setColorAt(1, down ? base : base.darker(125));
        p.setPen(QPen(QColor(16, 18, 20), 1.5));
        p.setBrush(face);
        p.drawRoundedRect(k.rect.translated(0, down ? 1 : 0), 8, 8);
        p.setPen(m_keys ? QColor(245, 245, 245) : QColor(150, 150, 150));
        p.drawText(k.rect.translated(0, down ? 1 : 0), Qt::AlignCenter, QString::fromUtf8(k.label));
    }

    // "Close".
    p.setFont(label);
    p.setPen(QColor(215, 215, 215));
    p.drawText(kCloseArea, Qt::AlignCenter, m_close);
}

void PanelView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_down = areaAt(event->position());
    // Every left press records its area, but only keys emit pressed; Direct and Close act on
    // release or double click.
    if (m_down != Area::None && m_down != Area::Direct && m_down != Area::Close) {
        update();
        Q_EMIT pressed(m_down);
    }
}

void PanelView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || m_down == Area::None) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const Area was = m_down;
    m_down = Area::None;
    update();
    // inside tells whether the button was let go over the same area, so a press dragged off a key
    // can be told apart.
    Q_EMIT released(was, areaAt(event->position()) == was);
}

void PanelView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Any other double click counts as a second press, so fast clicks on keys are not lost.
    if (event->button() == Qt::LeftButton && areaAt(event->position()) == Area::Direct)
        Q_EMIT directDoubleClicked();
    else
        mousePressEvent(event);
}

bool PanelView::event(QEvent *event)
{
    // The tooltip follows the area under the pointer; an area without a tip hides any tooltip
    // shown, and the event is consumed either way.
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QString tip = m_tips.value(areaAt(help->pos()));
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, this);
        return true;
    }
    return QWidget::event(event);
}

// ---------------------------------------------------------------- KeypadWindow

namespace {

// The keyboard twins of the panel's keys: letters and arrows, which direct
// input never types.
struct KeyboardKey
{
    int key;
    PanelView::Area area;
    const char *tip;
};
// Each tip also names the keyboard key; the constructor installs these tips on the panel.
const KeyboardKey kKeyboard[] = {
    {Qt::Key_R, PanelView::Area::Run, "RUN (R)"},     {Qt::Key_S, PanelView::Area::Stop, "STOP (S)"},
    {Qt::Key_Up, PanelView::Area::Up, "UP (\u2191)"}, {Qt::Key_Down, PanelView::Area::Down, "DOWN (\u2193)"},
    {Qt::Key_M, PanelView::Area::Mon, "MON (M)"},     {Qt::Key_E, PanelView::Area::Ent, "ENT (E)"},
};

// Only the six key areas have loop keys; Direct, Close and None give std::nullopt, so callers
// dereference only after checking the area.
std::optional<KeypadLoop::Key> loopKey(PanelView::Area area)
{
    switch (area) {
    case PanelView::Area::Run: return KeypadLoop::Key::Run;
    case PanelView::Area::Stop: return KeypadLoop::Key::Stop;
    case PanelView::Area::Up: return KeypadLoop::Key::Up;
    case PanelView::Area::Down: return KeypadLoop::Key::Down;
    case PanelView::Area::Mon: return KeypadLoop::Key::Mon;
    case PanelView::Area::Ent: return KeypadLoop::Key::Ent;
    default: return std::nullopt;
    }
}

// Up and Down are pressed and released like held buttons; every other key is sent to the loop as a
// single click.
bool heldKey(PanelView::Area area)
{
    return area == PanelView::Area::Up || area == PanelView::Area::Down;
}

} // namespace

KeypadWindow::KeypadWindow(AppState &state, Language &language, Prompter &prompter, const ParameterStore &store,
                           ValueConversion &conversion, const EnvironmentOptions &options, CommSetup &comm,
                           LineGuard &guard, Clock &clock, QWidget *parent)
    : QDialog(parent), m_state(state), m_lang(language), m_prompter(prompter), m_options(options), m_comm(comm),
      m_loop(comm, store, guard, clock), m_writer(state, store, conversion, options, comm.transaction())
{
    setObjectName(QStringLiteral("RunPRKP"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    m_panel = new PanelView(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_panel);
    resize(m_panel->sizeHint());
    setFocusPolicy(Qt::StrongFocus);

    QMap<PanelView::Area, QString> tips;
    for (const KeyboardKey &k : kKeyboard)
        tips.insert(k.area, QString::fromUtf8(k.tip));
    m_panel->setKeyTips(tips);

    m_menu = new QMenu(this);
    m_directAction = m_menu->addAction(QStringLiteral("FC Direct Input"), this, &KeypadWindow::toggleDirectInput);
    m_directAction->setObjectName(QStringLiteral("RKPDirectFC"));
    m_directAction->setCheckable(true);
    m_closeAction = m_menu->addAction(QStringLiteral("Close"), this, &KeypadWindow::closePad);
    m_closeAction->setObjectName(QStringLiteral("RKPExit"));

    // A single-shot delay before polling; restarting an active timer pushes it back, so a burst of
    // activations starts the loop once.
    m_start.setSingleShot(true);
    m_start.setInterval(200);
    connect(&m_start, &QTimer::timeout, this, &KeypadWindow::poll);
    connect(&m_phase, &QTimer::timeout, this, [this] {
        m_phaseB = !m_phaseB;
        showPhase();
    });
    connect(&m_blink, &QTimer::timeout, this, &KeypadWindow::blinkStep);

    // run() calls pump while it works, so painting, input and timers go on during the loop; this
    // is why the handlers check m_inLoop, m_direct and m_closing.
    m_loop.pump = [] { QCoreApplication::processEvents(); };
    connect(&m_loop, &KeypadLoop::displayRead, this, &KeypadWindow::showPhase);
    connect(&m_loop, &KeypadLoop::runningChanged, this, [this](bool on) {
        m_panel->setKeysShown(on);
        const int ms = m_options.ledDisplayTime();
        // Each start of the loop begins with phase A.
        m_phaseB = false;
        // 0 ms would spin the timer: phase A stays.
        if (on && ms > 0)
            m_phase.start(ms);
        else
            m_phase.stop();
        if (!on)
            m_panel->setDisplay(QStringLiteral("    "), 0);
    });
    connect(m_panel, &PanelView::pressed, this, &KeypadWindow::pressArea);
    connect(m_panel, &PanelView::released, this, &KeypadWindow::releaseArea);
    connect(m_panel, &PanelView::directDoubleClicked, this, &KeypadWindow::toggleDirectInput);
    applyLanguage();
}

void KeypadWindow::applyLanguage()
{
    setWindowTitle(m_lang.text(kSection, QStringLiteral("Form"), QStringLiteral("Key Pad")));
    m_directAction->setText(m_lang.text(kSection, QStringLiteral("PopMenu1"), QStringLiteral("FC Direct Input")));
    // The Close text is shared by the menu entry and the panel's label.
    const QString close = m_lang.text(kSection, QStringLiteral("PopMenu2"), QStringLiteral("Close"));
    m_closeAction->setText(close);
    m_panel->setCloseText(close);
}

void KeypadWindow::warn(int message)
{
    m_prompter.message(m_lang.caption(), m_lang.message(message), Prompter::Icon::Warning, Prompter::Buttons::Ok);
}

void KeypadWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Each showing starts fresh: polling state, direct input and both displays are reset, and the
    // unit marks follow the Setup/Unit key of the info file, nonzero meaning shown.
    m_closing = false;
    m_phaseB = false;
    m_direct = false;
    m_directAction->setChecked(false);
    m_entry.begin();
    m_panel->setDirectText(QString());
    m_panel->setDisplay(QStringLiteral("    "), 0);
    m_panel->setUnitMarks(IniFile(m_state.infoFile).readInteger(QStringLiteral("Setup"), QStringLiteral("Unit"), 0)
                          != 0);
}

void KeypadWindow::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // Only gaining activation counts; the loop itself starts after the start delay, in poll.
    if (event->type() != QEvent::ActivationChange || !isActiveWindow())
        return;
    m_comm.tableActive = false;
    // Not while direct input waits for a correction after a message box.
    if (!m_inLoop && !m_direct && !m_closing)
        m_start.start();
}

void KeypadWindow::poll()
{
    // Re-entry is refused because pump lets the start timer fire again while run() is still
    // active.
    if (m_closing || !isVisible() || m_inLoop || m_direct)
        return;
    m_inLoop = true;
    const KeypadLoop::End end = m_loop.run();
    m_inLoop = false;
    // A lost connection shows its warning and closes the pad without retrying.
    if (end == KeypadLoop::End::NoConnection) {
        warn(4);
        closePad();
        return;
    }
    // A restart asked for while run() was finishing is carried out here, once the loop has ended.
    if (m_restart && !m_closing) {
        m_restart = false;
        m_start.start();
    }
}

void KeypadWindow::showPhase()
{
    if (!m_loop.running())
        return;
    // m_phaseB picks which of the loop's two display phases is shown.
    const PanelFont::Phase p = m_loop.phase(m_phaseB);
    m_panel->setDisplay(p.text, p.lamps);
}

void KeypadWindow::pressArea(PanelView::Area area)
{
    // Only Up and Down act on press; the other keys wait for release.
    if (!m_loop.running() || !heldKey(area))
        return;
    m_loop.press(*loopKey(area));
}

void KeypadWindow::releaseArea(PanelView::Area area, bool inside)
{
    // Close acts only when released over itself, so a press dragged away cancels it.
    if (area == PanelView::Area::Close) {
        if (inside)
            closePad();
        return;
    }
    const std::optional<KeypadLoop::Key> key = loopKey(area);
    if (!key)
        return;
    // A held key is always released, even outside its area, so the loop never keeps it down; other
    // keys click only when released inside.
    if (heldKey(area))
        m_loop.release(*key);
    else if (inside)
        m_loop.click(*key);
}

void KeypadWindow::toggleDirectInput()
{
    if (m_direct)
        endDirectInput(true);
    else
        startDirectInput();
}

void KeypadWindow::startDirectInput()
{
    // The loop and any pending start are stopped first, and m_direct keeps changeEvent and poll
    // from starting them again while typing.
    m_loop.stop();
    m_start.stop();
    m_direct = true;
    m_entry.begin();
    m_panel->setDirectText(m_entry.text());
    m_directAction->setChecked(true);
    // Focus goes to the window so that keyPressEvent receives the typed characters.
    setFocus();
}

void KeypadWindow::endDirectInput(bool restart)
{
    m_blink.stop();
    m_direct = false;
    m_panel->setDirectText(QString());
    m_directAction->setChecked(false);
    // Without a restart, or while closing, input ends without polling again.
    if (!restart || m_closing)
        return;
    if (m_inLoop)
        m_restart = true; // the loop is still finishing its last cycle
    else
        m_start.start();
}

void KeypadWindow::closePad()
{
    // m_closing is set first so that endDirectInput and any events handled meanwhile do not
    // restart polling.
    m_closing = true;
    m_loop.stop();
    m_start.stop();
    endDirectInput(false);
    close();
}

void KeypadWindow::closeEvent(QCloseEvent *event)
{
    // Also reached from the title bar's close button, so it repeats the stops and halts the phase
    // and blink timers too.
    m_closing = true;
    m_loop.stop();
    m_start.stop();
    m_phase.stop();
    m_blink.stop();
    QDialog::closeEvent(event);
}

void KeypadWindow::keyPressEvent(QKeyEvent *event)
{
    if (m_direct) {
        typeDirect(event);
        return;
    }
    // Outside direct input, Escape closes the pad; during it, typeDirect takes Escape as leaving
    // input.
    if (event->key() == Qt::Key_Escape) {
        closePad();
        return;
    }
    for (const KeyboardKey &k : kKeyboard) {
        // Only the keypad modifier is allowed, so Ctrl+R or Shift+S fall through to the dialog.
        if (event->key() != k.key || event->modifiers() & ~Qt::KeypadModifier)
            continue;
        // A held key repeats: it is still one press.
        if (!event->isAutoRepeat() && m_loop.running()) {
            if (heldKey(k.area))
                m_loop.press(*loopKey(k.area));
            else
                m_loop.click(*loopKey(k.area));
        }
        // A matched key is consumed even while the loop is not running.
        return;
    }
    QDialog::keyPressEvent(event);
}

void KeypadWindow::keyReleaseEvent(QKeyEvent *event)
{
    // Only held keys need a release; auto-repeat releases are ignored so that a key held down
    // stays pressed.
    if (!event->isAutoRepeat() && !m_direct) {
        for (const KeyboardKey &k : kKeyboard)
            if (event->key() == k.key && heldKey(k.area)) {
                m_loop.release(*loopKey(k.area));
                return;
            }
    }
    QDialog::keyReleaseEvent(event);
}

void KeypadWindow::typeDirect(QKeyEvent *event)
{
    // Keys are ignored while the written value blinks.
    if (m_blink.isActive())
        return;
    switch (event->key()) {
    case Qt::Key_Escape: endDirectInput(true); return;
    case Qt::Key_Return:
    case Qt::Key_Enter: enterDirect(); return;
    case Qt::Key_Backspace: m_entry.backspace(); break;
    case Qt::Key_Delete: m_entry.clear(); break;
    default: {
        const QString text = event->text();
        // Keys without exactly one character of text, such as function keys, are ignored.
        if (text.size() != 1)
            return;
        // A character the entry rejects is warned about and leaves the text unchanged.
        if (m_entry.type(text.at(0)) == DirectEntry::Typed::NoDigit) {
            warn(68);
            return;
        }
    }
    }
    // Backspace, Delete and accepted characters all redraw the entry.
    m_panel->setDirectText(m_entry.text());
}

void KeypadWindow::enterDirect()
{
    // Enter with nothing typed does nothing.
    if (!m_entry.hasEntry())
        return;
    const FrequencyWriter::Outcome out = m_writer.write(m_entry);
    // A nonzero message is shown as a warning and direct input stays open so the entry can be
    // corrected.
    if (out.message != 0) {
        warn(out.message);
        return;
    }
    // A write that failed shows the transaction's reason text instead, and input stays open.
    if (!out.written) {
        m_prompter.message(m_lang.caption(), Transaction::reasonText(m_lang, out.error), Prompter::Icon::Warning,
                           Prompter::Buttons::Ok);
        return;
    }
    m_blinks = 0;
    // On success the blink steps at the LED display time; with 0 ms the steps run on consecutive
    // event-loop passes.
    m_blink.start(m_options.ledDisplayTime());
}

void KeypadWindow::blinkStep()
{
    // Three blinks: "fc  " and the entry in turn, then back to polling.
    ++m_blinks;
    // Odd steps show the idle text and even steps the entry; after step 6, endDirectInput clears
    // the window and restarts polling.
    m_panel->setDirectText(m_blinks % 2 ? DirectEntry::idleText() : m_entry.text());
    if (m_blinks >= 6)
        endDirectInput(true);
}

void KeypadWindow::contextMenuEvent(QContextMenuEvent *event)
{
    // The check mark is refreshed each time the menu opens, so it matches direct input however
    // that was started.
    m_directAction->setChecked(m_direct);
    m_menu->exec(event->globalPos());
}
