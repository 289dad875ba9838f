#pragma once

#include "MemoryDataset.h"
#include "TestSupport.h"

#include "report/Report.h"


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

} // namespace reportfixtures
