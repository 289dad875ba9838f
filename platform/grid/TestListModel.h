#pragma once

#include "grid/RowCache.h"

#include <QAbstractTableModel>
#include <QColor>

#include <functional>

class ListQuery;

// Font colour and background of a row's cells; an invalid colour leaves the
// grid's own colour.
struct CellParams {
    QColor font;
    QColor background;
};
using CellParamsCallback = std::function<void(const TestRow &row, CellParams &params)>;

// The five columns over the list query; rows are read through a block cache
// only when the view asks for them.
class TestListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TestListModel(QObject *parent = nullptr);

    void setQuery(ListQuery *query);
    ListQuery *query() const { return query_; }
    void setCellParamsCallback(CellParamsCallback callback) { cellParams_ = std::move(callback); }

    const TestRow &testRow(int row);
    qint64 bookmark(int row) const;
    QStringList cellTexts(int row);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    void reload();
    void appendRows(int first, int last);
    QList<TestRow> fetch(int first, int count) const;

    ListQuery *query_ = nullptr;
    int rows_ = 0;
    mutable RowCache cache_;
    CellParamsCallback cellParams_;
};
