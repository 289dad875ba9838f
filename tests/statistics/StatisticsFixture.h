#pragma once

#include "database/ListStatement.h"

#include <QString>

// A small store whose figures were worked out by hand: every result class, a
// null ResultCode, a test numbered 0, alcohol written "0,45", "0.45", ">2,00"
// and "---".
//
// 100-A391 (13 listed): class 0 x2 (one of them the null ResultCode), 1 x4,
//   2, 3 x2, 4, 5, 6, -1 once each; first 2016-05-10 08:00:00, last
//   2016-05-18 00:00:00; self-test 2016-05-12 07:00:00; checks 2016-05-12
//   07:05:00 "0,50" and 2016-05-13 12:00:00 "0,48". Its test numbered 0
//   (class 1, "1,00") counts nowhere.
// 200-A391 (2): class 0 on 2016-04-01 10:00:00, a check "0,52" on
//   2016-05-20 00:00:00.
// 300-A391 (1): a self-test on 2016-05-11 09:00:00 and nothing else.
namespace statsfixture {

void create(const QString &path);

// The main window's filter: dates (when `dates`) and the instrument chosen
// in the list (`deviceIndex` 0 for all of them).
FilterState filterOf(bool dates, const QDate &from, const QDate &to, int deviceIndex, const QString &device);

} // namespace statsfixture
