// The main window's tab control: a tab strip over one client area shared by all tabs, whose
// children keep their design distances to the edges they are anchored to when it is resized.
#pragma once

#include <vector>

#include <QRect>
#include <QSize>
#include <QWidget>

class QPaintEvent;
class QResizeEvent;
class QTabBar;

enum TAnchor : unsigned { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };

class TTabControl : public QWidget {
public:
    // The client size the children's design places are given for.
    static constexpr QSize kDesignSize{800, 486};

    explicit TTabControl(QWidget* parent);

    // The tab strip, named "TabControlTabs".
    QTabBar* Tabs;

    // Puts the child at its design place and keeps it anchored (TAnchor flags) from now on.
    void Place(QWidget* child, QRect design, unsigned anchors);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct TPlaced {
        QWidget* Child;
        QRect Design;
        unsigned Anchors;
    };

    void Arrange(QWidget* child, QRect design, unsigned anchors) const;

    std::vector<TPlaced> Placed;
};
