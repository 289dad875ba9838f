#pragma once

#include <QString>
#include <QVariant>
#include <vector>

// A cursor the engine walks while it lays out a data band.
class ReportDataset {
public:
    virtual ~ReportDataset() = default;

    // The name by which the template refers to the dataset.
    virtual QString userName() const = 0;
    virtual void first() = 0;
    virtual void next() = 0;
    virtual void prior() = 0;
    virtual bool eof() = 0;
    // An invalid QVariant when the dataset has no such field.
    virtual QVariant value(const QString &field) const = 0;
};

// The datasets a report knows, looked up by user name (any letter case).
class DatasetList {
public:
    void add(ReportDataset *dataset) { datasets_.push_back(dataset); }
    ReportDataset *find(const QString &userName) const
    {
        // Every field of every row comes here: the name as written is the
        // usual case and much cheaper to compare than any letter case.
        for (ReportDataset *dataset : datasets_) {
            const QString name = dataset->userName();
            if (name == userName || name.compare(userName, Qt::CaseInsensitive) == 0)
                return dataset;
        }
        return nullptr;
    }

private:
    std::vector<ReportDataset *> datasets_;
};
