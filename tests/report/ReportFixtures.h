#pragma once

#include "MemoryDataset.h"
#include "TestSupport.h"

#include "report/Report.h"

#include <QDateTime>

// Tests made through the shipped template, with a generated list of tests.
namespace reportfixtures {

inline QString defaultTemplatePath()
{
    return testsupport::sourceDir() + QStringLiteral("/platform/report/report.fr3");
}

// Output of a command-line tool; fails the calling test when it cannot run.
inline QByteArray run(const QString &program, const QStringList &arguments)
{
    const testsupport::ProgramRun ran = testsupport::runProgram(program, arguments);
    return ran.exitCode == 0 ? ran.out.toUtf8() : QByteArray();
}

// The shipped template over `data`, printed at a fixed moment; no pages
// when the template cannot be read.
inline PreparedReport prepareDefault(Report &report, MemoryDataset &data)
{
    if (!report.loadFromFile(defaultTemplatePath()))
        return {};
    report.addDataset(&data);
    LayoutOptions options;
    options.printedAt = QDateTime(QDate(2024, 3, 1), QTime(10, 0));
    return report.prepare(options);
}

} // namespace reportfixtures
