#include "app/WindowPlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <limits>

namespace {

const QString TopKey = QStringLiteral("Top");
const QString LeftKey = QStringLiteral("Left");
const QString WidthKey = QStringLiteral("Width");
const QString HeightKey = QStringLiteral("Height");
const QString MaximizedKey = QStringLiteral("Maximized");

// Enough of a title bar to take hold of with the pointer.
constexpr int GrabbableWidth = 64;
// A title bar's height where the window manager has not yet said.
constexpr int UsualTitleHeight = 24;

int storedInt(const QSettings &settings, const QString &key, int fallback)
{
    bool ok = false;
    const int value = settings.value(key).toString().toInt(&ok);
    return ok ? value : fallback;
}

// The frame's borders as the window system reports them now. The widget's
// own copy can lag behind a window manager that has just framed the window,
// which would put the inside where the frame belongs.
QMargins frameMargins(const QWidget &window)
{
    const QWindow *handle = window.windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

bool titleBarOn(const QRect &title, const QRect &screen)
{
    const QRect shared = title & screen;
    return title.top() >= screen.top() && title.bottom() <= screen.bottom()
           && shared.width() >= std::min(GrabbableWidth, title.width());
}

int clamped(int value, int low, int high)
{
    return high < low ? low : std::clamp(value, low, high);
}

qint64 distance(const QRect &frame, const QRect &screen)
{
    const QPoint centre = frame.center();
    const qint64 dx = std::max({qint64(screen.left()) - centre.x(), qint64(centre.x()) - screen.right(), qint64(0)});
    const qint64 dy = std::max({qint64(screen.top()) - centre.y(), qint64(centre.y()) - screen.bottom(), qint64(0)});
    return dx * dx + dy * dy;
}

// The inside of the window for stored bounds and these borders.
QRect insideFor(const QRect &bounds, const QMargins &margins, const QWidget &window)
{
    QList<QRect> screens;
    for (const QScreen *screen : QGuiApplication::screens())
        screens.append(screen->availableGeometry());
    const int titleHeight = margins.top() > 0 ? margins.top() : UsualTitleHeight;
    const QSize inside = bounds.size().expandedTo(window.minimumSize());
    const QRect frame = QRect(bounds.topLeft(), inside).marginsAdded(margins).translated(margins.left(), margins.top());
    const QRect placed = withTitleBarOnScreen(frame, titleHeight, screens);
    return QRect(placed.topLeft() + QPoint(margins.left(), margins.top()), inside);
}

// Frame corner and inside size of an inside rectangle with these borders.
QRect boundsOf(const QRect &inside, const QMargins &margins)
{
    return inside.translated(-margins.left(), -margins.top());
}

} // namespace

QRect withTitleBarOnScreen(const QRect &frame, int titleHeight, const QList<QRect> &screens)
{
    const QRect title(frame.topLeft(), QSize(frame.width(), std::max(1, titleHeight)));
    if (screens.isEmpty() || std::any_of(screens.begin(), screens.end(), [&](const QRect &s) { return titleBarOn(title, s); }))
        return frame;
    const QRect nearest = *std::min_element(screens.begin(), screens.end(), [&](const QRect &a, const QRect &b) {
        return distance(frame, a) < distance(frame, b);
    });
    QRect moved = frame;
    moved.moveLeft(clamped(frame.left(), nearest.left(), nearest.right() + 1 - frame.width()));
    moved.moveTop(clamped(frame.top(), nearest.top(), nearest.bottom() + 1 - frame.height()));
    return moved;
}

Placement Placement::read(const QSettings &settings, const Placement &current)
{
    Placement stored = current;
    stored.bounds.moveTop(storedInt(settings, TopKey, current.bounds.top()));
    stored.bounds.moveLeft(storedInt(settings, LeftKey, current.bounds.left()));
    stored.bounds.setWidth(storedInt(settings, WidthKey, current.bounds.width()));
    stored.bounds.setHeight(storedInt(settings, HeightKey, current.bounds.height()));
    stored.maximized = storedInt(settings, MaximizedKey, current.maximized ? 1 : 0) != 0;
    return stored;
}

void Placement::write(QSettings &settings) const
{
    settings.setValue(TopKey, QString::number(bounds.top()));
    settings.setValue(LeftKey, QString::number(bounds.left()));
    settings.setValue(WidthKey, QString::number(bounds.width()));
    settings.setValue(HeightKey, QString::number(bounds.height()));
    settings.setValue(MaximizedKey, maximized ? QStringLiteral("1") : QStringLiteral("0"));
}

WindowPlacement &WindowPlacement::of(QWidget &window)
{
    if (auto *attached = window.findChild<WindowPlacement *>(QString(), Qt::FindDirectChildrenOnly))
        return *attached;
    return *new WindowPlacement(window);
}

WindowPlacement::WindowPlacement(QWidget &window)
    : QObject(&window), window_(window)
{
    noteNormalBorders();
    window.installEventFilter(this);
}

void WindowPlacement::noteNormalBorders()
{
    const QMargins margins = frameMargins(window_);
    if (!margins.isNull() && !(window_.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)))
        normalBorders_ = margins;
}

Placement WindowPlacement::current() const
{
    const bool maximized = window_.isMaximized();
    if (maximized)
        return {boundsOf(window_.normalGeometry(), normalBorders_), true};
    return {boundsOf(window_.geometry(), frameMargins(window_)), false};
}

void WindowPlacement::place(const QRect &bounds)
{
    const QRect inside = insideFor(bounds, frameMargins(window_), window_);
    const bool maximized = window_.isMaximized();
    if ((maximized ? window_.normalGeometry() : window_.geometry()) == inside)
        return;
    if (maximized)
        window_.setWindowState(window_.windowState() & ~Qt::WindowMaximized);
    window_.setGeometry(inside);
    noteNormalBorders();
    if (maximized)
        window_.setWindowState(window_.windowState() | Qt::WindowMaximized);
}

void WindowPlacement::restore(const Placement &placement)
{
    place(placement.bounds);
    if (placement.maximized)
        window_.setWindowState(window_.windowState() | Qt::WindowMaximized);
    // A window manager frames a window when it is mapped, which can be after
    // it was placed; until then its borders read as none (or as only some),
    // and the inside would take the frame's place. Once the window is on the
    // screen the borders are final and the frame is put right.
    restored_ = placement.bounds;
    checkWhenShown_ = true;
}

bool WindowPlacement::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != &window_)
        return false;
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowStateChange:
        noteNormalBorders();
        break;
    case QEvent::Paint:
    case QEvent::WindowActivate:
        if (checkWhenShown_) {
            checkWhenShown_ = false;
            place(restored_);
        }
        break;
    default:
        break;
    }
    return false;
}
