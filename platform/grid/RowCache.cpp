#include "grid/RowCache.h"

#include <algorithm>

RowCache::RowCache(Fetch fetch, int blockSize, int maxBlocks)
    : fetch_(std::move(fetch)), blockSize_(std::max(1, blockSize)), maxBlocks_(std::max(1, maxBlocks))
{
}

const TestRow &RowCache::row(int index)
{
    Block &block = blockFor(index / blockSize_);
    const int offset = index % blockSize_;
    // A block can come back short when rows vanished from the file behind the
    // list's back; show an empty row rather than reading past the end.
    return offset < block.rows.size() ? block.rows.at(offset) : missing_;
}

void RowCache::clear()
{
    blocks_.clear();
}

RowCache::Block &RowCache::blockFor(int blockNo)
{
    auto found = blocks_.find(blockNo);
    if (found == blocks_.end()) {
        if (int(blocks_.size()) >= maxBlocks_)
            evictOldest();
        found = blocks_.emplace(blockNo, Block{fetch_(blockNo * blockSize_, blockSize_), 0}).first;
    }
    found->second.lastUse = ++clock_;
    return found->second;
}

void RowCache::evictOldest()
{
    auto oldest = std::min_element(blocks_.begin(), blocks_.end(),
                                   [](const auto &a, const auto &b) { return a.second.lastUse < b.second.lastUse; });
    if (oldest != blocks_.end())
        blocks_.erase(oldest);
}
