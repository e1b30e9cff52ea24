/*
 * Fits a wanted rectangle onto one screen. The screen is the near widget's, else the one under the
 * rectangle's centre, else the primary one. The rectangle is shrunk to that screen's available
 * area and then slid inside it.
 */
#include "gui/onscreen.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

QRect keptOnScreen(const QRect &wanted, const QWidget *near)
{
    const QScreen *screen = near ? near->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::screenAt(wanted.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return wanted;
    const QRect area = screen->availableGeometry();
    QRect r = wanted;
    r.setWidth(qMin(r.width(), area.width()));
    r.setHeight(qMin(r.height(), area.height()));
    r.moveLeft(qBound(area.left(), r.left(), area.right() - r.width() + 1));
    r.moveTop(qBound(area.top(), r.top(), area.bottom() - r.height() + 1));
    return r;
}
