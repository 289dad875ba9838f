/*
 * Runs a Jet statement against a Database: jet::translate turns it into one or more statements in
 * the database's dialect, plus files to attach. run opens the database, attaches the files for the
 * call's length, runs the statements in one transaction when there are several, and takes rows or
 * the affected count from the last statement only. open, forEachRow and execute each return or
 * drop part of run's outcome.
 */
#include "database/ScratchQuery.h"

#include "database/Database.h"
#include "database/DatabaseError.h"
#include "database/JetTranslator.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

namespace {

// The URI's mode: read-only for Read, read-write for Write, read-write-create for Create.
QString modeOf(jet::Attachment::Access access)
{
    switch (access) {
    case jet::Attachment::Access::Read:
        return QStringLiteral("?mode=ro");
    case jet::Attachment::Access::Write:
        return QStringLiteral("?mode=rw");
    case jet::Attachment::Access::Create:
        break;
    }
    return QStringLiteral("?mode=rwc");
}

// The other files of a statement stay attached only while it runs.
class Attachments {
public:
    Attachments(QSqlDatabase &db, const QList<jet::Attachment> &attachments)
        : db_(db)
    {
        for (const jet::Attachment &a : attachments) {
            const QString path = QFileInfo(a.file).absoluteFilePath();
            // Only a Create attachment may name a file that does not exist yet.
            if (a.access != jet::Attachment::Access::Create && !QFileInfo::exists(path))
                throw DatabaseError(DatabaseError::Kind::NamedFileMissing, {.path = a.file});
            QSqlQuery query(db_);
            // The file is a bound value, but the alias is an identifier and so is written into the
            // text.
            query.prepare(QStringLiteral("ATTACH DATABASE ? AS %1").arg(a.alias));
            // Only the target of an export may be created; a source is
            // never written.
            query.addBindValue(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) + modeOf(a.access));
            if (!query.exec())
                throw DatabaseError(DatabaseError::Kind::NamedFileUnopened,
                                    {.path = a.file, .detail = query.lastError().databaseText()});
            aliases_.append(a.alias);
        }
    }
    ~Attachments()
    {
        // Each recorded alias is detached, whether the statements succeeded or not; a failed
        // DETACH is ignored.
        for (const QString &alias : std::as_const(aliases_)) {
            QSqlQuery query(db_);
            query.exec(QStringLiteral("DETACH DATABASE %1").arg(alias));
        }
    }
    Attachments(const Attachments &) = delete;
    Attachments &operator=(const Attachments &) = delete;

private:
    QSqlDatabase &db_;
    QStringList aliases_;
};

struct Outcome {
    QList<QSqlRecord> rows;
    int affected = 0;
};

// Rows go to `row` when given, else into the outcome as records.
Outcome run(Database &database, const QString &jetStatement,
            const std::function<void(const QSqlQuery &)> &row = {})
{
    const jet::Translation translation = jet::translate(jetStatement, database.dialect());
    database.open();
    QSqlDatabase db = database.connection();
    Attachments attachments(db, translation.attachments);
    // A single statement runs without an explicit transaction.
    const bool several = translation.statements.size() > 1;
    if (several && !db.transaction())
        throw statementFailed(db.lastError());
    Outcome outcome;
    try {
        for (const QString &sql : translation.statements) {
            QSqlQuery query(db);
            query.setForwardOnly(true);
            if (!query.exec(sql))
                throw statementFailed(query.lastError());
            // Compared by address, since two statements may have equal text; only the last
            // statement's rows or count are kept.
            if (&sql == &translation.statements.last()) {
                if (translation.yieldsRows) {
                    while (query.next()) {
                        if (row)
                            row(query);
                        else
                            outcome.rows.append(query.record());
                    }
                    // A failed step ends next() just as the end of the rows does, so lastError
                    // tells the two apart.
                    if (query.lastError().isValid())
                        throw statementFailed(query.lastError());
                } else {
                    // Qt gives -1 here when the driver cannot tell how many rows were affected.
                    outcome.affected = query.numRowsAffected();
                }
            }
        }
        if (several && !db.commit())
            throw statementFailed(db.lastError());
    } catch (...) {
        if (several)
            db.rollback();
        throw;
    }
    return outcome;
}

} // namespace

ScratchQuery::ScratchQuery(Database &database)
    : database_(database)
{
}

QList<QSqlRecord> ScratchQuery::open(const QString &jetStatement)
{
    return run(database_, jetStatement).rows;
}

void ScratchQuery::forEachRow(const QString &jetStatement, const std::function<void(const QSqlQuery &)> &row)
{
    run(database_, jetStatement, row);
}

int ScratchQuery::execute(const QString &jetStatement)
{
    return run(database_, jetStatement).affected;
}
