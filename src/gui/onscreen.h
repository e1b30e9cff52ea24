#pragma once

#include <QRect>

class QWidget;

// A window placed beside or over another keeps wholly on the screen that
// holds the other: a tall or half-hidden main window must not push its
// progress or result window where nobody sees it.
QRect keptOnScreen(const QRect &wanted, const QWidget *near);
