#pragma once

#include "report/ReportDataset.h"

#include <QDateTime>
#include <QHash>
#include <QList>

#include <algorithm>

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
    // Past the end it stays on the last row, as a database cursor does.
    QVariant value(const QString &field) const override
    {
        if (rows_.isEmpty() || position_ < 0)
            return {};
        return rows_.at(std::min<qsizetype>(position_, rows_.size() - 1)).value(field);
    }
    void setPosition(int position) { position_ = position; }

private:
    QString userName_;
    QList<Row> rows_;
    int position_ = 0;
};

// Generated tests of three instruments a minute apart; every fifth found
// alcohol and every seventh is a calibration check (result classes 1 and 3).
inline QList<MemoryDataset::Row> sampleTests(int count)
{
    QList<MemoryDataset::Row> rows;
    rows.reserve(count);
    const QDateTime start(QDate(2016, 5, 17), QTime(14, 5, 9));
    for (int i = 1; i <= count; ++i) {
        rows.append({{QStringLiteral("DeviceID"), QStringLiteral("%1-A391").arg(100 + i % 3)},
                     {QStringLiteral("SerialNo"), i},
                     {QStringLiteral("DateTime"), start.addSecs(qint64(i) * 61)},
                     {QStringLiteral("AlcoholContent"), i % 5 ? QStringLiteral("0,00") : QStringLiteral("0,35")},
                     {QStringLiteral("ResultCode"), i % 7 ? (i % 5 ? 0 : 1) : 3},
                     {QStringLiteral("TestMode"), i % 7 ? QString() : QStringLiteral("Поверка")}});
    }
    return rows;
}

// The same tests in the list's own order: by instrument, then by number.
inline QList<MemoryDataset::Row> sampleTestsByInstrument(int count)
{
    QList<MemoryDataset::Row> rows = sampleTests(count);
    std::stable_sort(rows.begin(), rows.end(), [](const MemoryDataset::Row &a, const MemoryDataset::Row &b) {
        return a.value(QStringLiteral("DeviceID")).toString() < b.value(QStringLiteral("DeviceID")).toString();
    });
    return rows;
}
