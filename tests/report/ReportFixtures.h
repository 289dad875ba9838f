#pragma once

#include "MemoryDataset.h"
#include "TestSupport.h"

#include "report/Report.h"

#include <QProcess>

// Tests made through the shipped template, with a generated list of tests.
namespace reportfixtures {

inline QList<MemoryDataset::Row> testRows(int count)
{
    QList<MemoryDataset::Row> rows;
    const QDateTime start(QDate(2016, 5, 17), QTime(14, 5, 9));
    for (int i = 1; i <= count; ++i) {
        rows.append({{QStringLiteral("DeviceID"), QStringLiteral("%1-A391").arg(100 + i % 3)},
                     {QStringLiteral("SerialNo"), i},
                     {QStringLiteral("DateTime"), start.addSecs(qint64(i) * 61)},
                     {QStringLiteral("AlcoholContent"), i % 5 ? QStringLiteral("0,00") : QStringLiteral("0,35")},
                     {QStringLiteral("TestMode"), i % 7 ? QString() : QStringLiteral("Поверка")}});
    }
    return rows;
}

inline QString defaultTemplatePath()
{
    return testsupport::sourceDir() + QStringLiteral("/platform/report/report.fr3");
}

// Output of a command-line tool; fails the calling test when it cannot run.
inline QByteArray run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput();
}

} // namespace reportfixtures
