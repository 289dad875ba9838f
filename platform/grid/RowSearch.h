#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The find dialog's search, kept apart from the widgets so it can be tested
// on plain data.
struct SearchOptions {
    enum class Match { AnyPart, WholeField, FromStart };
    QString text;
    int column = -1;  // -1: every column
    Qt::CaseSensitivity caseSensitivity = Qt::CaseInsensitive;
    Match match = Match::AnyPart;
};

// The first row after startRow (startRow -1 means from the top) whose cells
// match; -1 when none does up to the end of the list.
int findNextRow(int rowCount, int startRow, const std::function<QStringList(int row)> &cellTexts,
                const SearchOptions &options);

bool cellMatches(const QString &cell, const SearchOptions &options);
