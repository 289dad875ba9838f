#pragma once

#include <QList>
#include <QMargins>
#include <QObject>
#include <QRect>

class QSettings;
class QWidget;

// Where a top-level window stands on the desktop, as the settings keep it:
// the top-left corner of its frame (title bar and borders included), the size
// of its inside, and whether it is maximised. What is read back puts the
// window exactly where it was written from, with or without a window manager.
struct Placement {
    QRect bounds;  // frame corner and inside size; the normal ones when maximised
    bool maximized = false;

    // Each of the four numbers and the state that is missing or not a
    // number keeps the value of `current`.
    static Placement read(const QSettings &settings, const Placement &current);
    void write(QSettings &settings) const;
};

// Keeps track of one window's place. A maximised window's normal frame has
// the borders the window had before it was maximised: those a window manager
// draws around a maximised window are not those of the normal one.
class WindowPlacement : public QObject {
    Q_OBJECT
public:
    // The one attached to `window`, attached on first use.
    static WindowPlacement &of(QWidget &window);

    Placement current() const;
    // Places the frame (brought back onto a screen when its title bar would
    // be off every one) and maximises the window when it was.
    void restore(const Placement &placement);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit WindowPlacement(QWidget &window);
    void noteNormalBorders();
    void place(const QRect &bounds);

    QWidget &window_;
    QMargins normalBorders_;
    // Set between a restore and the window's first showing on the screen,
    // when a window manager's borders are final.
    bool checkWhenShown_ = false;
    QRect restored_;
};

// The frame moved as little as it takes for its title bar (the top
// `titleHeight` pixels) to lie on the nearest of `screens` (their available
// areas); unchanged when it lies on one already or there is no screen.
QRect withTitleBarOnScreen(const QRect &frame, int titleHeight, const QList<QRect> &screens);
