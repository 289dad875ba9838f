#pragma once

#include "MemoryDataset.h"
#include "TestSupport.h"

#include "report/Report.h"

#include <QProcess>

// Tests made through the shipped template, with a generated list of tests.
namespace reportfixtures {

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
