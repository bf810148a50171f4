/*
 * Lays out and paints a tab strip above a client area shared by the tabs. Place records each child
 * with its design rectangle and anchors, and every resize arranges all of them again from those
 * records, so rounding or clamping never builds up.
 */
#include "ui/TabLayout.h"

#include <algorithm>

#include <QPainter>
#include <QStyle>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>

TTabControl::TTabControl(QWidget* parent) : QWidget(parent)
{
    Tabs = new QTabBar(this);
    Tabs->setObjectName("TabControlTabs");
    Tabs->setExpanding(false);
    Tabs->setDrawBase(false);
}

void TTabControl::Place(QWidget* child, QRect design, unsigned anchors)
{
    Placed.push_back({child, design, anchors});
    Arrange(child, design, anchors);
}

void TTabControl::resizeEvent(QResizeEvent*)
{
    Tabs->setGeometry(2, 0, width() - 4, Tabs->sizeHint().height());
    for (const TPlaced& placed : Placed)
        Arrange(placed.Child, placed.Design, placed.Anchors);
}

void TTabControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOptionTabWidgetFrame frame;
    frame.initFrom(this);
    // The frame starts below the strip but reaches up under it by the style's overlap, so the
    // selected tab joins the frame.
    const int top = Tabs->sizeHint().height() - style()->pixelMetric(QStyle::PM_TabBarBaseOverlap, nullptr, this);
    frame.rect = rect().adjusted(0, top, 0, 0);
    frame.shape = QTabBar::RoundedNorth;
    frame.tabBarSize = Tabs->sizeHint();
    frame.tabBarRect = Tabs->geometry();
    style()->drawPrimitive(QStyle::PE_FrameTabWidget, &frame, &painter, this);
}

void TTabControl::Arrange(QWidget* child, QRect design, unsigned anchors) const
{
    // At a width of 900, dx is 100: a child anchored left and right grows by 100, one anchored
    // only right moves by 100, and one without akRight stays put. Height works alike.
    const int dx = width() - kDesignSize.width();
    const int dy = height() - kDesignSize.height();
    int x = design.x();
    int y = design.y();
    int w = design.width();
    int h = design.height();
    if (anchors & akRight) {
        if (anchors & akLeft)
            w += dx;
        else
            x += dx;
    }
    if (anchors & akBottom) {
        if (anchors & akTop)
            h += dy;
        else
            y += dy;
    }
    child->setGeometry(x, y, std::max(w, 0), std::max(h, 0));
}
