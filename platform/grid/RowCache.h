#pragma once

#include "database/TestRow.h"

#include <QList>

#include <functional>
#include <unordered_map>

// A window of recently shown rows, fetched in blocks, so scrolling a list of a
// million rows reads only what is on screen and keeps memory bounded.
class RowCache {
public:
    // Returns the rows first .. first+count-1 (fewer only at the list's end).
    using Fetch = std::function<QList<TestRow>(int first, int count)>;

    explicit RowCache(Fetch fetch, int blockSize = 64, int maxBlocks = 32);

    // The caller guarantees 0 <= index < the list's row count.
    const TestRow &row(int index);
    void clear();
    int cachedBlocks() const { return int(blocks_.size()); }

private:
    struct Block {
        QList<TestRow> rows;
        quint64 lastUse = 0;
    };
    Block &blockFor(int blockNo);
    void evictOldest();

    Fetch fetch_;
    int blockSize_;
    int maxBlocks_;
    quint64 clock_ = 0;
    std::unordered_map<int, Block> blocks_;
    TestRow missing_;
};
