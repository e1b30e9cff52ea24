#pragma once

#include <QWidget>

#include <array>

// The small page of "Page Setup": upright or lying, with a line for each
// margin at the page edge plus the margin, one pixel per millimetre. The
// margin being edited is drawn red.
class PageSketch : public QWidget
{
    Q_OBJECT
public:
    enum Side { Top, Bottom, Left, Right };

    explicit PageSketch(QWidget *parent = nullptr);

    void setPortrait(bool portrait);
    void setMargin(Side side, double mm);
    // -1: none.
    void setHighlighted(int side);

    bool portrait() const { return m_portrait; }
    double margin(Side side) const { return m_margins[side]; }
    int highlighted() const { return m_highlighted; }
    // The page in widget pixels, and a margin's line on it.
    QRect pageRect() const;
    QLine marginLine(Side side) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_portrait = true;
    std::array<double, 4> m_margins{10, 10, 10, 10};
    int m_highlighted = -1;
};
