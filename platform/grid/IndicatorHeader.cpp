/*
 * Paints a vertical header whose sections carry a current-row arrow and a check box, asking two
 * callbacks given by setRowState which row is current and whether a row is checked. Without the
 * callbacks no arrow is drawn and every box shows off.
 */
#include "grid/IndicatorHeader.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionButton>
#include <QStyleOptionHeader>

namespace {
constexpr int MarkerWidth = 10;
constexpr int IndicatorWidth = 32;
} // namespace

IndicatorHeader::IndicatorHeader(QWidget *parent)
    : QHeaderView(Qt::Vertical, parent)
{
    setSectionsClickable(true);
    setHighlightSections(false);
}

void IndicatorHeader::setRowState(std::function<bool(int)> isChecked, std::function<int()> currentRow)
{
    isChecked_ = std::move(isChecked);
    currentRow_ = std::move(currentRow);
}

QSize IndicatorHeader::sizeHint() const
{
    // A fixed width: measuring the sections of a million-row list would be
    // slow and the indicator's contents never change size.
    return {IndicatorWidth, defaultSectionSize()};
}

void IndicatorHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    QStyleOptionHeader header;
    initStyleOption(&header);
    header.rect = rect;
    header.section = logicalIndex;
    style()->drawControl(QStyle::CE_HeaderSection, &header, painter, this);

    // The triangle starts 3 px in, is 5 px wide and 8 px tall, centred on the section.
    const bool current = currentRow_ && currentRow_() == logicalIndex;
    if (current) {
        const int mid = rect.center().y();
        QPainterPath arrow;
        arrow.moveTo(rect.left() + 3, mid - 4);
        arrow.lineTo(rect.left() + 3 + 5, mid);
        arrow.lineTo(rect.left() + 3, mid + 4);
        arrow.closeSubpath();
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->fillPath(arrow, palette().color(QPalette::WindowText));
        painter->restore();
    }

    QStyleOptionButton box;
    box.initFrom(this);
    // The box starts MarkerWidth + 3 = 13 px in, clear of the arrow; in a 20-px row its side is 13
    // and its top 3 px down, and rows under 15 px shrink it to height - 2.
    const int side = std::min(13, rect.height() - 2);
    box.rect = QRect(rect.left() + MarkerWidth + 3, rect.top() + (rect.height() - side) / 2, side, side);
    box.state = QStyle::State_Enabled | ((isChecked_ && isChecked_(logicalIndex)) ? QStyle::State_On : QStyle::State_Off);
    style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, this);
}
