#pragma once

#include "database/TestRow.h"

#include <QList>
#include <QString>

#include <functional>

class ListQuery;
struct sqlite3;

namespace bench {

// Number of tests from the first command-line argument, or `fallback`.
int sizeArgument(int argc, char **argv, int fallback);

// A test database of `tests` rows: 50 instruments, ten years from 2010,
// every result class, a few tests numbered 0; stored in download batches so
// that Counter order is not list order. Built once per size and kept in the
// system's temporary folder, then copied to `path`.
void makeTestDatabase(const QString &path, int tests);

// One download from an instrument: `count` tests numbered from 1, a minute
// and a half apart from 2 January 2020, every result class.
QList<TestRow> download(int count);

// Opens `list` as the main window holds it while storing: a week's tests
// listed, its views held back.
void openWeekList(ListQuery &list);

// Milliseconds of the fastest of `runs` calls of `work`.
double fastestMs(int runs, const std::function<void()> &work);

// The process's peak resident memory in kB.
long peakResidentKb();

// The plain C interface, for the baselines; exits on an error.
sqlite3 *openPlain(const QString &path);
void execPlain(sqlite3 *db, const char *sql);
void closePlain(sqlite3 *db);

void printRatio(const char *what, double measured, const char *against, double baseline, double limit);
void printExcess(const char *what, double measured, double baseline, double limitMs);

} // namespace bench
