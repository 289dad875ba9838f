#include "database/ExchangeStatements.h"

#include "database/JetLiteral.h"

QString exportStatement(const QString &fileName, const FilterState &filter)
{
    QString statement = QStringLiteral("Select Tests.* INTO TestsExport IN ") + jet::quoted(fileName)
                        + QStringLiteral(" From Tests");
    const QString condition = filterCondition(filter);
    if (!condition.isEmpty())
        statement += QStringLiteral(" where ( ") + condition + QStringLiteral(" )");
    return statement;
}

QString importStatement(const QString &fileName)
{
    return QStringLiteral("SELECT * INTO ExportTable FROM TestsExport IN ") + jet::quoted(fileName);
}

QString appendStatement()
{
    // The pieces are joined by the same run of blanks and tabs each time.
    const QString gap = QStringLiteral(" \t\t\t\t\t\t\t\t  ");
    return QStringLiteral("INSERT INTO Tests  \t\t\t\t\t\t\t\t  SELECT ExportTable.*") + gap
           + QStringLiteral("FROM ExportTable LEFT JOIN Tests ON") + gap
           + QStringLiteral("(ExportTable.SerialNo = Tests.SerialNo) AND") + gap
           + QStringLiteral("(ExportTable.DeviceID = Tests.DeviceID) AND") + gap
           + QStringLiteral("(ExportTable.DateTime = Tests.DateTime) AND") + gap
           + QStringLiteral("(ExportTable.AlcoholContent = Tests.AlcoholContent)") + gap
           + QStringLiteral("WHERE (Tests.Counter Is Null);");
}

QString dropScratchStatement()
{
    return QStringLiteral("DROP TABLE ExportTable");
}
