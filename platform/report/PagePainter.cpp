/*
 * Turns a prepared page into painter calls: paintPage scales each item's rectangle from 96-dpi
 * units to the device and passes it to the drawer for its object kind. Memos and pictures paint
 * their fill first and their frame last, so the frame stays on top. One PainterState per page
 * remembers the last font and pen, so items of the same style skip repeated painter changes.
 * pageLayoutFor gives the paper size and orientation the device needs before each page.
 */
#include "report/PagePainter.h"

#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>

namespace {

// Merges horizontal and vertical alignment and the word-wrap switch into one flag set for
// drawText; Block maps to justified text.
int alignmentFlags(const ReportObject &object)
{
    int flags = 0;
    switch (object.hAlign) {
    case HAlign::Left: flags |= Qt::AlignLeft; break;
    case HAlign::Right: flags |= Qt::AlignRight; break;
    case HAlign::Center: flags |= Qt::AlignHCenter; break;
    case HAlign::Block: flags |= Qt::AlignJustify; break;
    }
    switch (object.vAlign) {
    case VAlign::Top: flags |= Qt::AlignTop; break;
    case VAlign::Bottom: flags |= Qt::AlignBottom; break;
    case VAlign::Center: flags |= Qt::AlignVCenter; break;
    }
    if (object.wordWrap)
        flags |= Qt::TextWordWrap;
    return flags;
}

QPen framePen(const FrameStyle &frame, double scale)
{
    // The width is scaled to device units but kept at least one, so a hairline still shows: 0.5 at
    // a scale of 6.25 gives 3.125, while at a scale of 1 it rises to 1.
    QPen pen(frame.color, std::max(frame.width * scale, 1.0), frame.penStyle, Qt::SquareCap);
    return pen;
}

// Rows of a report repeat the same few styles: switching the painter's font
// and pen only when they change keeps a long report cheap to draw.
class PainterState {
public:
    PainterState(QPainter &painter, double scale) : painter_(painter), scale_(scale) {}

    void useFont(const ReportObject &object)
    {
        // Keyed by the object's address; a different object with an equal font still skips
        // setFont.
        if (fontOf_ == &object)
            return;
        if (!fontOf_ || fontOf_->font != object.font)
            painter_.setFont(object.font);
        fontOf_ = &object;
    }
    // Text takes only the pen's colour, so a solid frame pen of that colour
    // serves as well: every pen switch costs a state change in a PDF's page.
    void useTextPen(const QColor &colour)
    {
        if (penColour_ == colour && penSolid_)
            return;
        painter_.setPen(colour);
        penColour_ = colour;
        penSolid_ = true;
        // Forgetting the frame makes the next useFramePen set its pen again, as the painter now
        // holds a plain colour pen.
        frameOf_ = nullptr;
    }
    void useFramePen(const FrameStyle &frame)
    {
        if (frameOf_ == &frame)
            return;
        const QPen pen = framePen(frame, scale_);
        // Skips the switch when another frame style with the same colour, width and dash is
        // already set.
        if (pen != painter_.pen())
            painter_.setPen(pen);
        frameOf_ = &frame;
        penColour_ = frame.color;
        // Lets following text of the same colour reuse a solid frame pen.
        penSolid_ = frame.penStyle == Qt::SolidLine;
    }

    QPainter &painter() { return painter_; }
    double scale() const { return scale_; }

private:
    QPainter &painter_;
    double scale_;
    const ReportObject *fontOf_ = nullptr;
    const FrameStyle *frameOf_ = nullptr;
    QColor penColour_;
    bool penSolid_ = false;
};

void paintFrame(PainterState &state, const FrameStyle &frame, const QRectF &rect)
{
    if (frame.sides == 0 || !frame.color.isValid())
        return;
    state.useFramePen(frame);
    QPainter &painter = state.painter();
    if (frame.sides == 15) {
        painter.drawRect(rect);
        return;
    }
    if (frame.sides & FrameStyle::Left)
        painter.drawLine(rect.topLeft(), rect.bottomLeft());
    if (frame.sides & FrameStyle::Right)
        painter.drawLine(rect.topRight(), rect.bottomRight());
    if (frame.sides & FrameStyle::Top)
        painter.drawLine(rect.topLeft(), rect.topRight());
    if (frame.sides & FrameStyle::Bottom)
        painter.drawLine(rect.bottomLeft(), rect.bottomRight());
}

void paintFill(QPainter &painter, const ReportObject &object, const QRectF &rect)
{
    if (object.fill.isValid())
        painter.fillRect(rect, object.fill);
    if (object.hatch != Qt::NoBrush)
        painter.fillRect(rect, QBrush(object.hatchColour, object.hatch));
}

void paintMemo(PainterState &state, const PreparedItem &item, const QRectF &rect)
{
    const ReportObject &memo = *item.object;
    const double scale = state.scale();
    // Fill, then text, then frame, so the frame is drawn over both.
    paintFill(state.painter(), memo, rect);
    if (!item.text.isEmpty()) {
        state.useFont(memo);
        state.useTextPen(memo.textColor);
        const QRectF textRect = rect.adjusted(memo.gapX * scale, memo.gapY * scale,
                                              -memo.gapX * scale, -memo.gapY * scale);
        state.painter().drawText(textRect, alignmentFlags(memo), item.text);
    }
    paintFrame(state, memo.frame, rect);
}

QPainterPath shapePath(ShapeKind kind, const QRectF &rect)
{
    QPainterPath path;
    switch (kind) {
    case ShapeKind::Rectangle: path.addRect(rect); break;
    // Corner radii are 10 percent of half the width and half the height.
    case ShapeKind::RoundRectangle: path.addRoundedRect(rect, 10, 10, Qt::RelativeSize); break;
    case ShapeKind::Ellipse: path.addEllipse(rect); break;
    case ShapeKind::Triangle:
        path.addPolygon(QPolygonF{rect.bottomLeft(), QPointF(rect.center().x(), rect.top()), rect.bottomRight()});
        path.closeSubpath();
        break;
    case ShapeKind::Diamond:
        path.addPolygon(QPolygonF{QPointF(rect.center().x(), rect.top()), QPointF(rect.right(), rect.center().y()),
                                  QPointF(rect.center().x(), rect.bottom()), QPointF(rect.left(), rect.center().y())});
        path.closeSubpath();
        break;
    // Diagonals are open lines: Diagonal1 rises from bottom left to top right, Diagonal2 falls
    // from top left to bottom right.
    case ShapeKind::Diagonal1:
        path.moveTo(rect.bottomLeft());
        path.lineTo(rect.topRight());
        break;
    case ShapeKind::Diagonal2:
        path.moveTo(rect.topLeft());
        path.lineTo(rect.bottomRight());
        break;
    }
    return path;
}

// A shape's frame is its outline whatever sides the frame names; only a
// frame of no colour leaves it without one.
void paintShape(PainterState &state, const ReportObject &shape, const QRectF &rect)
{
    QPainter &painter = state.painter();
    const QPainterPath path = shapePath(shape.shape, rect);
    // Only closed shapes take fill and hatch; the diagonals are just stroked.
    const bool closed = shape.shape != ShapeKind::Diagonal1 && shape.shape != ShapeKind::Diagonal2;
    if (closed && shape.fill.isValid())
        painter.fillPath(path, shape.fill);
    if (closed && shape.hatch != Qt::NoBrush)
        painter.fillPath(path, QBrush(shape.hatchColour, shape.hatch));
    if (shape.frame.color.isValid()) {
        state.useFramePen(shape.frame);
        painter.drawPath(path);
    }
}

// Stretched fills the box (keeping the proportions when asked); otherwise
// the picture keeps its own size at 96 dpi, at the corner or centred.
QRectF pictureTarget(const ReportObject &picture, const QRectF &box, double scale)
{
    // Pixels count as 96-dpi units: a 200 by 100 image at scale 6.25 becomes 1250 by 625; kept in
    // proportion inside a 500 by 500 box it becomes 500 by 250.
    const QSizeF natural = QSizeF(picture.picture.size()) * scale;
    QSizeF size = natural;
    if (picture.stretched)
        size = picture.keepAspectRatio ? natural.scaled(box.size(), Qt::KeepAspectRatio) : box.size();
    QRectF target(box.topLeft(), size);
    if (picture.center)
        target.moveCenter(box.center());
    return target;
}

void paintPicture(PainterState &state, const ReportObject &picture, const QRectF &rect)
{
    QPainter &painter = state.painter();
    paintFill(painter, picture, rect);
    if (!picture.picture.isNull()) {
        // save and restore keep the clip and smoothing hint from reaching later items; the clip
        // cuts off an unstretched picture that overhangs its box.
        painter.save();
        painter.setClipRect(rect, Qt::IntersectClip);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(pictureTarget(picture, rect, state.scale()), picture.picture);
        painter.restore();
    }
    paintFrame(state, picture.frame, rect);
}

} // namespace

void paintPage(QPainter &painter, const PreparedPage &page)
{
    const QPaintDevice *device = painter.device();
    // Each axis scales on its own: a 600-dpi device multiplies positions by 6.25.
    const double scaleX = device->logicalDpiX() / 96.0;
    const double scaleY = device->logicalDpiY() / 96.0;
    painter.save();
    // With an empty brush, the rectangles and paths drawn for frames and outlines are not filled.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    // A fresh state remembers nothing, so the page's first font and text pen are set rather than
    // assumed.
    PainterState state(painter, scaleX);
    for (const PreparedItem &item : page.items) {
        const QRectF rect(item.rect.x() * scaleX, item.rect.y() * scaleY, item.rect.width() * scaleX,
                          item.rect.height() * scaleY);
        switch (item.object->kind) {
        case ObjectKind::Memo: paintMemo(state, item, rect); break;
        case ObjectKind::Line:
            // Drawn from top-left to bottom-right with the frame's pen; a zero-height rectangle
            // gives a horizontal line.
            state.useFramePen(item.object->frame);
            painter.drawLine(rect.topLeft(), rect.bottomRight());
            break;
        case ObjectKind::Shape: paintShape(state, *item.object, rect); break;
        case ObjectKind::Picture: paintPicture(state, *item.object, rect); break;
        }
    }
    painter.restore();
}

QPageLayout pageLayoutFor(const PreparedPage &page)
{
    const QSizeF paper = page.paperMillimetres;
    // 297 by 210 mm becomes a 210 by 297 size turned landscape; margins are zero because item
    // positions start at the paper's corner.
    const bool landscape = paper.width() > paper.height();
    const QPageSize size(landscape ? paper.transposed() : paper, QPageSize::Millimeter);
    return QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(), QPageLayout::Millimeter);
}
