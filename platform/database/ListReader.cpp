/*
 * Serves rows by index from runs read through a ListStream, or else through the list's keyed
 * row(). A new run is read only when none is held or the index is the one just past it, so only an
 * in-order walk streams. Once a row's Counter disagrees with the list's bookmark, or a run reads
 * nothing, byKey_ stays set for the reader's life.
 */
#include "database/ListReader.h"

#include "database/DatabaseError.h"
#include "database/ListQuery.h"
#include "database/ListStream.h"

#include <algorithm>

namespace {
// A one-row print reads little; a long one soon reads in runs whose
// statement restarts (skipping the rows before them) cost next to nothing.
constexpr int firstRun = 64;
constexpr int longestRun = 8192;
} // namespace

ListReader::ListReader(const ListQuery &list)
    : list_(list)
{
}

TestRow ListReader::row(int index)
{
    if (index < 0 || index >= list_.recordCount())
        return {};
    const int runEnd = runStart_ + int(run_.size());
    const bool inRun = index >= runStart_ && index < runEnd;
    const bool follows = run_.empty() || index == runEnd;
    if (!byKey_ && (inRun || (follows && readRun(index)))) {
        const TestRow &row = run_[size_t(index - runStart_)];
        if (row.counter == list_.bookmark(index))
            return row;
        byKey_ = true;
        run_.clear();
    }
    return list_.row(index);
}

bool ListReader::readRun(int first)
{
    // runLength_ starts at 0, so successive runs read 64, 128, 256 rows and so on, stopping at
    // 8192.
    runLength_ = std::clamp(runLength_ * 2, firstRun, longestRun);
    run_.clear();
    runStart_ = first;
    try {
        const auto stream = list_.streamFrom(first);
        TestRow row;
        while (int(run_.size()) < runLength_ && stream->next(row))
            run_.push_back(row);
    } catch (const DatabaseError &) {
        run_.clear();
    }
    if (run_.empty())
        byKey_ = true;
    return !run_.empty();
}
