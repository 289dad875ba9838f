#pragma once

#include "database/TestRowColumns.h"

#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

// What the find dialog looks for: a text in what the list shows.
struct TextSearch {
    enum class Match { AnyPart, WholeField, FromStart };
    QString text;
    Qt::CaseSensitivity caseSensitivity = Qt::CaseInsensitive;
    Match match = Match::AnyPart;
    std::optional<testcolumns::ShownField> field; // every shown field when none
};

bool textMatches(QStringView shown, const TextSearch &search);
bool rowMatches(const TestRow &row, const TextSearch &search);

// Asked now and then while a search runs; false stops it.
using KeepSearching = std::function<bool()>;

// The Counters, in ascending order, of the rows of a list statement (Jet
// dialect) whose shown texts match, found by one query over the statement's
// own filter. Empty with nullopt when `keepSearching` stopped it. Throws
// DatabaseError.
std::optional<std::vector<qint64>> matchingKeys(const QSqlDatabase &connection, const QString &jetStatement,
                                                const TextSearch &search, const KeepSearching &keepSearching = {});
