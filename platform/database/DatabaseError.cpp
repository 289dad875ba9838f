/*
 * Builds the plain technical line that what() returns for logs, and wraps a failed SQL statement's
 * engine text as a StatementFailed error.
 */
#include "database/DatabaseError.h"

#include <QSqlError>

std::string DatabaseError::technical(Kind kind, const Facts &facts)
{
    QString line = QStringLiteral("database error %1").arg(int(kind));
    if (facts.copyFault != CopyFault::None)
        line += QStringLiteral(" (copy fault %1: %2 of %3)").arg(int(facts.copyFault)).arg(facts.found).arg(facts.expected);
    // Empty facts are skipped: ReadOnly with path "a.db" gives "database error 3: a.db".
    for (const QString &fact : {facts.path, facts.name, facts.detail}) {
        if (!fact.isEmpty())
            line += QStringLiteral(": ") + fact;
    }
    return line.toStdString();
}

DatabaseError statementFailed(const QSqlError &error)
{
    return DatabaseError(DatabaseError::Kind::StatementFailed, {.detail = error.databaseText()});
}
