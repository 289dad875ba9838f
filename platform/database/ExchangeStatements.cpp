#include "database/ExchangeStatements.h"

#include "database/JetLiteral.h"
#include "database/TestsTable.h"

namespace {

QString withFilter(QString statement, const FilterState &filter)
{
    const QString condition = filterCondition(filter);
    if (!condition.isEmpty())
        statement += QStringLiteral(" where ( ") + condition + QStringLiteral(" )");
    return statement;
}

} // namespace

QString exportStatement(const QString &fileName, const FilterState &filter)
{
    return withFilter(QStringLiteral("Select Tests.* INTO ") + exchangeTableName + QStringLiteral(" IN ")
                          + jet::quoted(fileName) + QStringLiteral(" From Tests"),
                      filter);
}

QString exportedRowsStatement(const FilterState &filter)
{
    return withFilter(QStringLiteral("Select Tests.* From Tests"), filter);
}

QString importStatement(const QString &fileName)
{
    return QStringLiteral("SELECT * INTO ") + scratchTableName + QStringLiteral(" FROM ") + exchangeTableName
        + QStringLiteral(" IN ") + jet::quoted(fileName);
}

QString appendStatement()
{
    // The pieces are joined by the same run of blanks and tabs each time.
    // Fields are named rather than copied with ExportTable.*: Counter stays
    // with the database (the other workplace's values would collide with
    // ours), and a TestsExport whose fields come in another order still
    // lands in the right columns. A test is known when its fields match
    // whatever the sending workplace's settings: the instrument number in
    // any letter case (Tests.DeviceID compares without case), the result
    // with either decimal separator, and a missing field matching a missing
    // one, so the same file imported twice adds nothing the second time.
    const QString gap = QStringLiteral(" \t\t\t\t\t\t\t\t  ");
    const auto carried = teststable::carriedColumns();
    return QStringLiteral("INSERT INTO Tests (") + teststable::nameList(carried)
           + QStringLiteral(")  \t\t\t\t\t\t\t\t  SELECT ") + teststable::nameList(carried, scratchTableName + QLatin1Char('.'))
           + gap + QStringLiteral("FROM ExportTable LEFT JOIN Tests ON") + gap
           + QStringLiteral("(Tests.SerialNo IS ExportTable.SerialNo) AND") + gap
           + QStringLiteral("(Tests.DeviceID IS ExportTable.DeviceID) AND") + gap
           + QStringLiteral("(Tests.DateTime IS ExportTable.DateTime) AND") + gap
           + QStringLiteral("(replace(Tests.AlcoholContent, ',', '.') IS replace(ExportTable.AlcoholContent, ',', '.'))")
           + gap + QStringLiteral("WHERE (Tests.Counter Is Null);");
}

QString dropScratchStatement()
{
    return QStringLiteral("DROP TABLE ") + scratchTableName;
}
