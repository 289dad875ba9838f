#include "report/PagePainter.h"

#include <QPaintDevice>
#include <QPainter>
#include <QPrinter>

namespace {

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
    QPen pen(frame.color, std::max(frame.width * scale, 1.0), frame.penStyle, Qt::SquareCap);
    return pen;
}

void paintFrame(QPainter &painter, const FrameStyle &frame, const QRectF &rect, double scale)
{
    if (frame.sides == 0 || !frame.color.isValid())
        return;
    painter.setPen(framePen(frame, scale));
    if (frame.sides & FrameStyle::Left)
        painter.drawLine(rect.topLeft(), rect.bottomLeft());
    if (frame.sides & FrameStyle::Right)
        painter.drawLine(rect.topRight(), rect.bottomRight());
    if (frame.sides & FrameStyle::Top)
        painter.drawLine(rect.topLeft(), rect.topRight());
    if (frame.sides & FrameStyle::Bottom)
        painter.drawLine(rect.bottomLeft(), rect.bottomRight());
}

void paintMemo(QPainter &painter, const PreparedItem &item, const QRectF &rect, double scale)
{
    const ReportObject &memo = *item.object;
    if (memo.fill.isValid())
        painter.fillRect(rect, memo.fill);
    if (!item.text.isEmpty()) {
        painter.setFont(memo.font);
        painter.setPen(memo.textColor);
        const QRectF textRect = rect.adjusted(memo.gapX * scale, memo.gapY * scale,
                                              -memo.gapX * scale, -memo.gapY * scale);
        painter.drawText(textRect, alignmentFlags(memo), item.text);
    }
    paintFrame(painter, memo.frame, rect, scale);
}

void paintShape(QPainter &painter, const ReportObject &shape, const QRectF &rect, double scale)
{
    painter.setBrush(shape.fill.isValid() ? QBrush(shape.fill) : QBrush(Qt::NoBrush));
    painter.setPen(framePen(shape.frame, scale));
    switch (shape.shape) {
    case ShapeKind::Rectangle: painter.drawRect(rect); break;
    case ShapeKind::RoundRectangle: painter.drawRoundedRect(rect, 10, 10, Qt::RelativeSize); break;
    case ShapeKind::Ellipse: painter.drawEllipse(rect); break;
    }
    painter.setBrush(Qt::NoBrush);
}

} // namespace

void paintPage(QPainter &painter, const PreparedPage &page)
{
    const QPaintDevice *device = painter.device();
    const double scaleX = device->logicalDpiX() / 96.0;
    const double scaleY = device->logicalDpiY() / 96.0;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (const PreparedItem &item : page.items) {
        const QRectF rect(item.rect.x() * scaleX, item.rect.y() * scaleY, item.rect.width() * scaleX,
                          item.rect.height() * scaleY);
        switch (item.object->kind) {
        case ObjectKind::Memo: paintMemo(painter, item, rect, scaleX); break;
        case ObjectKind::Line:
            painter.setPen(framePen(item.object->frame, scaleX));
            painter.drawLine(rect.topLeft(), rect.bottomRight());
            break;
        case ObjectKind::Shape: paintShape(painter, *item.object, rect, scaleX); break;
        }
    }
    painter.restore();
}

QPageLayout pageLayoutFor(const PreparedPage &page)
{
    const QSizeF paper = page.paperMillimetres;
    const bool landscape = paper.width() > paper.height();
    const QPageSize size(landscape ? paper.transposed() : paper, QPageSize::Millimeter);
    return QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(), QPageLayout::Millimeter);
}

bool printPages(const PreparedReport &report, QPrinter &printer)
{
    const int count = int(report.pages.size());
    int from = 1;
    int to = count;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = std::max(printer.fromPage(), 1);
        to = std::min(printer.toPage() > 0 ? printer.toPage() : count, count);
    }
    if (from > to)
        return true;
    printer.setFullPage(true);
    printer.setPageLayout(pageLayoutFor(report.pages[from - 1]));
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    for (int number = from; number <= to; ++number) {
        const PreparedPage &page = report.pages[number - 1];
        if (number > from) {
            // A printer refuses a new layout once it runs; only a page of
            // another paper needs one.
            const QPageLayout layout = pageLayoutFor(page);
            if (!layout.isEquivalentTo(printer.pageLayout()))
                printer.setPageLayout(layout);
            printer.newPage();
        }
        paintPage(painter, page);
    }
    return painter.end();
}
