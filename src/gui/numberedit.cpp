/*
 * A spin box that keeps its integer value apart from its text. showValue sets both. The arrows
 * only pass their step count to onStep, and change nothing when it is unset. stepEnabled compares
 * the stored value, not the text, with the range given at construction, unless wrapping is on.
 */
#include "gui/numberedit.h"

#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>

NumberEdit::NumberEdit(int min, int max, QWidget *parent) : QAbstractSpinBox(parent), m_min(min), m_max(max)
{
    setAlignment(Qt::AlignRight);
    setAccelerated(true);
}

void NumberEdit::showValue(int value, const QString &text)
{
    m_value = value;
    lineEdit()->setText(text);
    update();
}

void NumberEdit::selectText()
{
    lineEdit()->selectAll();
}

QSize NumberEdit::sizeHint() const
{
    QSize s = QAbstractSpinBox::sizeHint();
    // The width fits six digits plus room for the arrow buttons, and is never narrower than Qt's
    // own hint.
    s.setWidth(std::max(s.width(), fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 36));
    return s;
}

void NumberEdit::stepBy(int steps)
{
    if (onStep)
        onStep(steps);
}

QAbstractSpinBox::StepEnabled NumberEdit::stepEnabled() const
{
    if (m_wraps)
        return StepUpEnabled | StepDownEnabled;
    StepEnabled e = StepNone;
    if (m_value < m_max)
        e |= StepUpEnabled;
    if (m_value > m_min)
        e |= StepDownEnabled;
    return e;
}

void NumberEdit::keyPressEvent(QKeyEvent *event)
{
    // Enter checks the field; it must not also close the window.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        Q_EMIT editingFinished();
        return;
    }
    QAbstractSpinBox::keyPressEvent(event);
}
