/*
 * Writes the small hand-counted store through dbfixture and gives the statistics tests a one-call
 * way to build a main-window filter.
 */
#include "StatisticsFixture.h"

#include "DatabaseFixture.h"

using dbfixture::row;

namespace statsfixture {

void create(const QString &path)
{
    const QString a = QStringLiteral("100-A391");
    const QString b = QStringLiteral("200-A391");
    const QString c = QStringLiteral("300-A391");
    const QString none = QStringLiteral("---");
    // Each row gives, in order, instrument, test number, time, result class, alcohol text and
    // note. The rows are not in time order, and the alcohol texts mix comma, point, a > prefix and
    // ---.
    dbfixture::createWith(path, {
        row(a, 1, QStringLiteral("2016-05-10 08:00:00"), 0, QStringLiteral("0,00"), QString()),
        row(a, 2, QStringLiteral("2016-05-10 09:00:00"), 1, QStringLiteral("0,45"), QString()),
        row(b, 1, QStringLiteral("2016-04-01 10:00:00"), 0, QStringLiteral("0,00"), QString()),
        row(a, 3, QStringLiteral("2016-05-11 10:00:00"), 1, QStringLiteral("0.45"), QString()),
        row(a, 4, QStringLiteral("2016-05-11 11:00:00"), 1, QStringLiteral(">2,00"), QString()),
        row(c, 1, QStringLiteral("2016-05-11 09:00:00"), 2, none, QStringLiteral("Автотест")),
        row(a, 5, QStringLiteral("2016-05-12 07:00:00"), 2, none, QStringLiteral("Автотест")),
        row(a, 6, QStringLiteral("2016-05-12 07:05:00"), 3, QStringLiteral("0,50"), QStringLiteral("Поверка")),
        row(a, 7, QStringLiteral("2016-05-13 12:00:00"), 3, QStringLiteral("0,48"), QStringLiteral("Поверка")),
        row(a, 8, QStringLiteral("2016-05-13 13:00:00"), 4, none, QStringLiteral("Отказ")),
        row(a, 9, QStringLiteral("2016-05-14 14:00:00"), 5, none, QStringLiteral("Попыток выдоха: [2]")),
        row(a, 10, QStringLiteral("2016-05-15 15:00:00"), 6, none, QStringLiteral("Нет результата")),
        row(a, 11, QStringLiteral("2016-05-16 16:00:00"), -1, none, none),
        row(a, 12, QStringLiteral("2016-05-17 17:00:00"), 0, QStringLiteral("0,00"), QString()),
        row(a, 0, QStringLiteral("2016-05-18 18:00:00"), 1, QStringLiteral("1,00"), QString()),
        row(a, 13, QStringLiteral("2016-05-18 00:00:00"), 1, none, QString()),
        row(b, 2, QStringLiteral("2016-05-20 00:00:00"), 3, QStringLiteral("0,52"), QStringLiteral("Поверка")),
    });
    // Every row is given a class number, so the one null ResultCode is set afterwards by SQL on
    // test 12 of 100-A391, which the rows gave class 0.
    dbfixture::execRaw(path, {QStringLiteral("UPDATE Tests SET ResultCode=NULL WHERE DeviceID='100-A391' AND SerialNo=12")});
}

FilterState filterOf(bool dates, const QDate &from, const QDate &to, int deviceIndex, const QString &device)
{
    // Every other FilterState field keeps its default.
    FilterState f;
    f.dateFilterOn = dates;
    f.from = from;
    f.to = to;
    f.deviceIndex = deviceIndex;
    f.deviceText = device;
    return f;
}

} // namespace statsfixture
