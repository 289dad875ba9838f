#pragma once

#include "database/TestRow.h"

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

// The five columns over the list query. Rows are read only when the view
// asks for them; the list query keeps the recently read blocks.
class TestListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TestListModel(QObject *parent = nullptr);

    void setQuery(ListQuery *query);
    ListQuery *query() const { return query_; }
    void setCellParamsCallback(CellParamsCallback callback) { cellParams_ = std::move(callback); }

    TestRow testRow(int row) const;
    qint64 bookmark(int row) const;
    QStringList cellTexts(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    void reload();
    void appendRows(int first, int last);

    ListQuery *query_ = nullptr;
    int rows_ = 0;
    CellParamsCallback cellParams_;
};
