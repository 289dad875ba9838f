#pragma once

#include "TestSupport.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// A private PostgreSQL server for one test: a fresh cluster in a temporary
// folder, listening on a Unix socket in that folder and on 127.0.0.1 at a
// free port, stopped and removed when the object goes. When the test runs as
// root (as CI does) the server runs as the `postgres` user, since initdb
// refuses root. A watchdog process stops and removes it should the test
// process die before its destructor runs.
//
// The superuser `postgres` connects without a password; every other role
// must give its password, so tests of password lookup mean something.
class PostgresServer {
public:
    PostgresServer();
    ~PostgresServer();
    PostgresServer(const PostgresServer &) = delete;
    PostgresServer &operator=(const PostgresServer &) = delete;

    // False when the server could not be set up or started; error() says why.
    bool isRunning() const { return running_; }
    QString error() const { return error_; }

    QString socketDir() const;
    int port() const { return port_; }
    // postgresql:// URI through the socket (host is the socket folder).
    QString uri(const QString &database, const QString &user = QStringLiteral("postgres")) const;
    // postgresql:// URI through TCP on 127.0.0.1.
    QString tcpUri(const QString &database, const QString &user = QStringLiteral("postgres")) const;

    bool createDatabase(const QString &name, const QString &owner = {});
    bool createRole(const QString &name, const QString &password);
    // Runs `sql` as the superuser through psql, outside the code under test
    // (`database` may be a URI, which then names the server and user too);
    // returns its unaligned, tuples-only output without the last newline.
    // `ok` (when given) tells whether psql succeeded; error() holds its message.
    QString psql(const QString &database, const QString &sql, bool *ok = nullptr);

    // Fast shutdown and start again on the same data and port, for tests of
    // a lost connection.
    bool stop();
    bool start();

private:
    testsupport::ProgramRun runAsServerUser(const QString &program, const QStringList &arguments) const;
    bool initCluster();
    bool startOnFreePort();
    void startWatchdog();
    void fail(const QString &what, const testsupport::ProgramRun &run);
    QString dataDir() const;
    QString binary(const QString &name) const;

    std::unique_ptr<QTemporaryDir> folder_;
    QString binDir_;
    int port_ = 0;
    bool running_ = false;
    qint64 watchdogPid_ = 0;
    QString error_;
};
