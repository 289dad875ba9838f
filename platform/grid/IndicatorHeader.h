#pragma once

#include <QHeaderView>

#include <functional>

// The grid's left column: a marker at the current row and a check box per
// row showing whether the row is selected. Pressing a row's box toggles it.
class IndicatorHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit IndicatorHeader(QWidget *parent = nullptr);

    void setRowState(std::function<bool(int row)> isChecked, std::function<int()> currentRow);
    QSize sizeHint() const override;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;

private:
    std::function<bool(int)> isChecked_;
    std::function<int()> currentRow_;
};
