#pragma once

#include "database/TestRow.h"

#include <vector>

class ListQuery;

// Reads the rows of an open list for whoever walks them in order (printing):
// index after index they come through ordered statements, a growing run of
// rows at a time, instead of by key. Every row is checked against the list's
// snapshot by its Counter, so row(i) always gives what the list's own row(i)
// gives; where the two part (rows appended since the list opened) the rest
// is read by key. No statement stays open between calls, so a reader left
// standing never holds back the commit of a write.
class ListReader {
public:
    explicit ListReader(const ListQuery &list);

    TestRow row(int index);

private:
    bool readRun(int first);

    const ListQuery &list_;
    std::vector<TestRow> run_;
    int runStart_ = 0;
    int runLength_ = 0;   // rows the next run reads
    bool byKey_ = false;  // streaming given up
};
