#pragma once

#include "database/ListStatement.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QTextStream>

// The main window's filter as command-line options: --device ID (none means
// "Все") and --from/--to YYYY-MM-DD (the date filter is on when both are
// given; one alone is an error). For every command that works on the list.
class FilterOptions {
public:
    FilterOptions();
    void addTo(QCommandLineParser &parser) const;
    // Fills `filter` from the parsed options; on wrong dates writes why to
    // `err` and returns false.
    bool read(const QCommandLineParser &parser, FilterState &filter, QTextStream &err) const;

private:
    QCommandLineOption device_;
    QCommandLineOption from_;
    QCommandLineOption to_;
};
