#pragma once

#include <QVariantList>

#include <functional>

// Rows of table Tests on their way from one store or file to another, one
// at a time so that a million of them never sit in memory together. A row
// holds every column in table order, Counter first (a null Counter where
// the source has none); a null field is a null QVariant, texts are
// QString and numbers qint64 (a stranger's exchange file may hold other
// types where a number belongs).
using RowSink = std::function<void(const QVariantList &row)>;
// Hands every row of its source to the sink, then returns. Throws
// DatabaseError when the source cannot be read.
using RowSource = std::function<void(const RowSink &sink)>;

// What a move of rows into a store came to.
struct TransferCounts {
    qint64 read = 0;  // rows handed in
    qint64 added = 0; // rows appended
};
