#pragma once

#include "report/ReportDataset.h"

#include <QHash>
#include <QList>

// A dataset over rows held in memory, standing in for the list query.
class MemoryDataset : public ReportDataset {
public:
    using Row = QHash<QString, QVariant>;

    MemoryDataset(const QString &userName, QList<Row> rows) : userName_(userName), rows_(std::move(rows)) {}

    QString userName() const override { return userName_; }
    void first() override { position_ = 0; }
    void next() override { ++position_; }
    void prior() override { --position_; }
    bool eof() override { return position_ < 0 || position_ >= rows_.size(); }
    QVariant value(const QString &field) const override
    {
        if (position_ < 0 || position_ >= rows_.size())
            return {};
        return rows_.at(position_).value(field);
    }
    void setPosition(int position) { position_ = position; }

private:
    QString userName_;
    QList<Row> rows_;
    int position_ = 0;
};
