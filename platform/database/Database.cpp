#include "database/Database.h"

#include "database/DatabaseError.h"
#include "database/ServerConnection.h"
#include "database/SqlDialect.h"

#include <QAtomicInt>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

#include <optional>

namespace {

QAtomicInt connectionCount;

QString newConnectionName()
{
    return QStringLiteral("promilog-database-%1").arg(connectionCount.fetchAndAddRelaxed(1));
}

using Kind = DatabaseError::Kind;

// Why a file that opened is still not the database, and the engine's words.
struct Refusal {
    Kind kind = Kind::OpenFailed;
    QString detail;
};

int primaryCode(const QSqlError &error)
{
    return error.nativeErrorCode().toInt() & 0xff;
}

bool isLockError(const QSqlError &error)
{
    const int code = primaryCode(error);
    return code == 5 /* SQLITE_BUSY */ || code == 6 /* SQLITE_LOCKED */;
}

// An SQLite URI, so that the open never creates the file (mode=rw).
QString fileUri(const QString &path, const char *mode)
{
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) + QStringLiteral("?mode=")
        + QLatin1String(mode);
}

bool hasSqliteHeader(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return file.read(16) == QByteArray("SQLite format 3\0", 16);
}

// Takes the file for this connection alone and checks that it holds a
// readable table Tests; returns why not.
std::optional<Refusal> lockAndCheck(QSqlDatabase &db)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE")))
        return Refusal{Kind::OpenFailed, query.lastError().databaseText()};
    // In exclusive locking mode the lock taken here stays until the
    // connection closes.
    if (!query.exec(QStringLiteral("BEGIN EXCLUSIVE"))) {
        if (isLockError(query.lastError()))
            return Refusal{Kind::HeldByOther, {}};
        return Refusal{Kind::Unrecognised, query.lastError().databaseText()};
    }
    std::optional<Refusal> failure;
    if (!query.exec(sqliteDialect().selectAll() + QLatin1StringView(" LIMIT 1"))) {
        const QSqlError error = query.lastError();
        failure = primaryCode(error) == 1 /* SQLITE_ERROR: no such table or column */
            ? Refusal{Kind::NoTestsTable, {}}
            : Refusal{Kind::Damaged, error.databaseText()};
    }
    query.finish();
    if (!query.exec(QStringLiteral("COMMIT")) && !failure)
        failure = Refusal{Kind::OpenFailed, query.lastError().databaseText()};
    // With a write-ahead log a commit syncs the disk once instead of three
    // times, which a download's storing, committed every few hundred tests,
    // feels on a slow disk. Holding the file alone, the log keeps its index
    // in memory: no shared-memory file appears beside the database, and the
    // log itself goes when the connection closes. A file system that cannot
    // take the log leaves the rollback journal, which works as before.
    if (!failure)
        query.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    return failure;
}

void dropConnection(const QString &name)
{
    if (!QSqlDatabase::contains(name))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

} // namespace

Database::Database(const StoreLocation &location)
    : location_(location)
    , connectionName_(newConnectionName())
{
}

Database::~Database()
{
    close();
}

void Database::create(const StoreLocation &location)
{
    if (location.isServer()) {
        serverconnection::create(location);
        return;
    }
    const QString absolute = location.path();
    QFile file(absolute);
    // NewOnly refuses an existing file in the same step that creates it.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        if (QFileInfo::exists(absolute))
            throw DatabaseError(Kind::AlreadyExists, {.path = absolute});
        throw DatabaseError(Kind::CreateFailed, {.path = absolute, .detail = file.errorString()});
    }
    file.close();
    const QString name = QStringLiteral("promilog-create-%1").arg(connectionCount.fetchAndAddRelaxed(1));
    QString failure;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(fileUri(absolute, "rw"));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI"));
        if (!db.open()) {
            failure = db.lastError().databaseText();
        } else {
            QSqlQuery query(db);
            for (const QString &statement : sqliteDialect().schema()) {
                if (!query.exec(statement)) {
                    failure = query.lastError().databaseText();
                    break;
                }
            }
            query.finish();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    if (!failure.isNull()) {
        QFile::remove(absolute);
        throw DatabaseError(Kind::CreateFailed, {.path = absolute, .detail = failure});
    }
}

void Database::open()
{
    if (isOpen())
        return;
    if (location_.isServer()) {
        close();
        serverconnection::open(location_, connectionName_);
        listenForChanges();
        return;
    }
    const QString path = location_.path();
    const QFileInfo info(path);
    if (!info.exists())
        throw DatabaseError(Kind::FileMissing, {.path = path});
    if (!info.isFile())
        throw DatabaseError(Kind::NotAFile, {.path = path});
    if (!info.isReadable() || !info.isWritable())
        throw DatabaseError(Kind::NoPermission, {.path = path});
    if (!hasSqliteHeader(path))
        throw DatabaseError(Kind::NotADatabase, {.path = path});

    std::optional<Refusal> failure;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName_);
        db.setDatabaseName(fileUri(path, "rw"));
        // No busy wait: a file held by another program fails at once.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=0"));
        if (!db.open()) {
            failure = Refusal{Kind::OpenFailed, db.lastError().databaseText()};
        } else {
            failure = lockAndCheck(db);
        }
        if (failure)
            db.close();
    }
    if (failure) {
        QSqlDatabase::removeDatabase(connectionName_);
        throw DatabaseError(failure->kind, {.path = path, .detail = failure->detail});
    }
}

void Database::switchTo(const StoreLocation &location)
{
    const StoreLocation previousLocation = location_;
    const QString previousName = connectionName_;
    location_ = location;
    connectionName_ = newConnectionName();
    try {
        open();
    } catch (...) {
        location_ = previousLocation;
        connectionName_ = previousName;
        throw;
    }
    dropConnection(previousName);
}

void Database::setChangedElsewhere(std::function<void()> changed)
{
    changedElsewhere_ = std::move(changed);
}

void Database::listenForChanges()
{
    if (!changedElsewhere_)
        return;
    serverconnection::listen(connection(), [this] {
        if (changedElsewhere_)
            changedElsewhere_();
    });
}

void Database::close()
{
    dropConnection(connectionName_);
}

bool Database::isOpen() const
{
    if (!QSqlDatabase::contains(connectionName_))
        return false;
    const QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
    return db.isOpen() && (!location_.isServer() || serverconnection::isAlive(db));
}

QSqlDatabase Database::connection() const
{
    if (!QSqlDatabase::contains(connectionName_))
        return {};
    return QSqlDatabase::database(connectionName_, false);
}

const SqlDialect &Database::dialect() const
{
    return location_.isServer() ? postgresDialect() : sqliteDialect();
}
