#pragma once

#include <QAbstractSpinBox>

#include <functional>

// A numeric field with up and down buttons that accepts any text, so the
// entry-field check of its window, not the widget, decides what is wrong
// with it. Enter reports editingFinished() and does not close the window.
class NumberEdit : public QAbstractSpinBox
{
    Q_OBJECT
public:
    NumberEdit(int min, int max, QWidget *parent = nullptr);

    int value() const { return m_value; }
    void showValue(int value, const QString &text);
    void selectText();
    void setWraps(bool wraps) { m_wraps = wraps; }

    // The arrows ask the window to step the value.
    std::function<void(int steps)> onStep;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void stepBy(int steps) override;
    StepEnabled stepEnabled() const override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    int m_min;
    int m_max;
    int m_value = 0;
    bool m_wraps = false;
};
