#pragma once

#include "report/ReportDataset.h"

#include <functional>

// A dataset without fields whose navigation is done by the program's
// handlers; the template reads the data through another dataset.
class UserDataset : public ReportDataset {
public:
    explicit UserDataset(const QString &userName) : userName_(userName) {}

    std::function<void()> onFirst;
    std::function<void()> onNext;
    std::function<void()> onPrior;
    std::function<void(bool &eof)> onCheckEOF;

    QString userName() const override { return userName_; }
    void first() override { call(onFirst); }
    void next() override { call(onNext); }
    void prior() override { call(onPrior); }
    bool eof() override
    {
        // Without a handler there is nothing to walk.
        bool atEnd = true;
        if (onCheckEOF)
            onCheckEOF(atEnd);
        return atEnd;
    }
    QVariant value(const QString &) const override { return {}; }

private:
    static void call(const std::function<void()> &handler)
    {
        if (handler)
            handler();
    }
    QString userName_;
};
