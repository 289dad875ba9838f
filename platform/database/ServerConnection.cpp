#include "database/ServerConnection.h"

#include "database/ServerResult.h"
#include "database/SqlDialect.h"
#include "database/StoreLocation.h"

#include <QAtomicInt>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QVariant>

#include <libpq-fe.h>

#include <optional>
#include <vector>

namespace serverconnection {

const char *const changesChannel = "promilog_tests";
const char *const notifyChanges = "SELECT pg_notify('promilog_tests', '')";

namespace {

QAtomicInt createCount;

// How often a listening connection looks for other workplaces' notices.
constexpr int changesPollMs = 500;

// A server that does not answer fails the open after this long instead of
// after the system's TCP time-out of minutes.
const QString defaultConnectTimeout = QStringLiteral("10");

// Qt's driver writes keyword='value' for the host, port, database, user and
// password it is given, and joins the other options with spaces.
QString quotedOption(const QString &keyword, QString value)
{
    value.replace(QLatin1Char('\\'), QLatin1StringView("\\\\"));
    value.replace(QLatin1Char('\''), QLatin1StringView("\\'"));
    return keyword + QLatin1StringView("='") + value + QLatin1Char('\'');
}

void configure(QSqlDatabase &db, const StoreLocation &location)
{
    QStringList options;
    bool timeoutGiven = false;
    for (const auto &[keyword, value] : location.options()) {
        if (keyword == QLatin1StringView("host"))
            db.setHostName(value);
        else if (keyword == QLatin1StringView("dbname"))
            db.setDatabaseName(value);
        else if (keyword == QLatin1StringView("user"))
            db.setUserName(value);
        else {
            timeoutGiven = timeoutGiven || keyword == QLatin1StringView("connect_timeout");
            options.append(quotedOption(keyword, value));
        }
    }
    if (!timeoutGiven)
        options.append(quotedOption(QStringLiteral("connect_timeout"), defaultConnectTimeout));
    db.setPassword(location.password());
    db.setConnectOptions(options.join(QLatin1Char(';')));
}

// Qt's driver hands out its connection under libpq's own struct name.
PGconn *libpqConnection(const QSqlDatabase &connection)
{
    const QVariant h = connection.driver() ? connection.driver()->handle() : QVariant();
    if (!h.isValid() || qstrcmp(h.typeName(), "pg_conn*") != 0)
        return nullptr;
    return *static_cast<PGconn *const *>(h.data());
}

QString serverName(const QSqlDatabase &db)
{
    return serverStoreName(db.hostName(), db.databaseName(), db.userName());
}

// Why the driver could not connect, found by trying once more through libpq
// itself: Qt's driver drops the connection, and with it what libpq knows
// about the password, when the open fails.
DatabaseError connectFailure(const StoreLocation &location, const QString &driverText)
{
    std::vector<QByteArray> keywords;
    std::vector<QByteArray> values;
    for (const auto &[keyword, value] : location.options()) {
        keywords.push_back(keyword.toUtf8());
        values.push_back(value.toUtf8());
    }
    if (!location.password().isEmpty()) {
        keywords.push_back("password");
        values.push_back(location.password().toUtf8());
    }
    std::vector<const char *> k;
    std::vector<const char *> v;
    for (size_t i = 0; i < keywords.size(); ++i) {
        k.push_back(keywords[i].constData());
        v.push_back(values[i].constData());
    }
    k.push_back(nullptr);
    v.push_back(nullptr);
    PGconn *probe = PQconnectdbParams(k.data(), v.data(), 0);
    using Kind = DatabaseError::Kind;
    Kind kind = Kind::ServerUnreachable;
    QString detail;
    if (PQconnectionNeedsPassword(probe))
        kind = Kind::ServerPasswordMissing;
    else if (PQstatus(probe) != CONNECTION_OK && PQconnectionUsedPassword(probe))
        kind = Kind::ServerLoginRefused;
    else
        detail = (PQstatus(probe) != CONNECTION_OK ? QString::fromUtf8(PQerrorMessage(probe)) : driverText).trimmed();
    PQfinish(probe);
    return DatabaseError(kind, {.name = location.name(), .detail = detail});
}

std::optional<DatabaseError> missingTests(QSqlDatabase &db)
{
    QSqlQuery query(db);
    if (query.exec(postgresDialect().selectAll() + QLatin1StringView(" LIMIT 1")))
        return {};
    const QSqlError error = query.lastError();
    const QString state = error.nativeErrorCode();
    // undefined_table, undefined_column
    if (state == QLatin1StringView("42P01") || state == QLatin1StringView("42703"))
        return DatabaseError(DatabaseError::Kind::ServerLacksTests, {.name = serverName(db)});
    return failure(db, error.databaseText());
}

} // namespace

void open(const StoreLocation &location, const QString &connectionName, bool forCreate)
{
    std::optional<DatabaseError> failure;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
        configure(db, location);
        if (!db.open())
            failure = connectFailure(location, db.lastError().databaseText());
        else if (!forCreate)
            failure = missingTests(db);
        if (failure)
            db.close();
    }
    if (failure) {
        QSqlDatabase::removeDatabase(connectionName);
        throw *failure;
    }
}

void listen(const QSqlDatabase &connection, const std::function<void()> &changed)
{
    PGconn *conn = libpqConnection(connection);
    QSqlDriver *driver = connection.driver();
    if (!conn || !driver)
        return;
    // Without the notices the list still shows other workplaces' tests when
    // it is next opened, so a refused LISTEN is no reason to fail the open.
    const ServerResult listening(PQexec(conn, (QByteArray("LISTEN ") + changesChannel).constData()));
    if (!listening.ok())
        return;
    // The server's farewell when it shuts down comes as a notice between
    // statements; the next statement reports the lost connection instead.
    PQsetNoticeProcessor(conn, [](void *, const char *) {}, nullptr);
    // Looked for now and then rather than when the socket turns readable:
    // a notice that arrives while one of our own statements runs is read
    // with its result and waits in libpq, the socket quiet. Reading what the
    // socket holds never blocks; a connection the server dropped is given up
    // (the next statement connects afresh). The watch goes with the driver.
    auto *watch = new QTimer(driver);
    QObject::connect(watch, &QTimer::timeout, watch, [conn, watch, changed] {
        if (!PQconsumeInput(conn) || PQstatus(conn) != CONNECTION_OK) {
            watch->stop();
            return;
        }
        bool fromOthers = false;
        while (PGnotify *notice = PQnotifies(conn)) {
            fromOthers = fromOthers || notice->be_pid != PQbackendPID(conn);
            PQfreemem(notice);
        }
        if (fromOthers)
            changed();
    });
    watch->start(changesPollMs);
}

bool isServer(const QSqlDatabase &connection)
{
    return connection.driverName() == QLatin1StringView("QPSQL");
}

bool isAlive(const QSqlDatabase &connection)
{
    PGconn *conn = libpqConnection(connection);
    return conn && PQstatus(conn) == CONNECTION_OK;
}

void create(const StoreLocation &location)
{
    using Kind = DatabaseError::Kind;
    const QString name = QStringLiteral("promilog-create-server-%1").arg(createCount.fetchAndAddRelaxed(1));
    open(location, name, true);
    std::optional<DatabaseError> failure;
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        QSqlQuery query(db);
        const auto createFailed = [&](const QSqlError &error) {
            return DatabaseError(Kind::ServerCreateFailed, {.name = location.name(), .detail = error.databaseText()});
        };
        if (!query.exec(QStringLiteral("SELECT to_regclass('%1') IS NOT NULL").arg(teststable::tableName))
            || !query.next())
            failure = serverconnection::failure(db, query.lastError().databaseText());
        else if (query.value(0).toBool())
            failure = DatabaseError(Kind::ServerHasTests, {.name = location.name()});
        query.finish();
        // One transaction: a create-db running at the same moment, or a
        // statement failing half-way, leaves the database as it was.
        if (!failure && !db.transaction())
            failure = serverconnection::failure(db, db.lastError().databaseText());
        if (!failure) {
            for (const QString &statement : postgresDialect().schema()) {
                if (!query.exec(statement)) {
                    failure = createFailed(query.lastError());
                    break;
                }
            }
            query.finish();
            if (!failure && !db.commit())
                failure = createFailed(db.lastError());
            if (failure)
                db.rollback();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    if (failure)
        throw *failure;
}

PGconn *handle(const QSqlDatabase &connection)
{
    PGconn *conn = libpqConnection(connection);
    if (!conn)
        throw DatabaseError(DatabaseError::Kind::NotOpen);
    return conn;
}

DatabaseError failure(const QSqlDatabase &connection, const QString &serverText)
{
    using Kind = DatabaseError::Kind;
    if (!isAlive(connection))
        return DatabaseError(Kind::ServerConnectionLost, {.name = serverName(connection), .detail = serverText.trimmed()});
    return DatabaseError(Kind::StatementFailed, {.detail = serverText.trimmed()});
}

} // namespace serverconnection
