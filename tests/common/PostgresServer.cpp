/*
 * Runs a throwaway PostgreSQL cluster for one test by driving the server's command-line programs.
 * The constructor finds initdb's folder and makes a short temporary folder, handing it to the
 * postgres account when running as root. initCluster then writes the data directory with its
 * access and settings files, startOnFreePort starts the server, and startWatchdog launches a
 * detached shell that cleans up if the test process dies. Programs run with PG* variables removed,
 * and each failure stores its text in error_.
 */
#include "PostgresServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <QVersionNumber>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Both the account the server programs run as under root and the superuser name given to initdb
// and psql.
const QString serverUser = QStringLiteral("postgres");

bool runningAsRoot()
{
    return geteuid() == 0;
}

// Debian keeps the server programs off PATH, one folder per major version.
QString findBinDir()
{
    // An explicit PROMILOG_PG_BINDIR is returned as is, without checking that initdb is there.
    const QString chosen = qEnvironmentVariable("PROMILOG_PG_BINDIR");
    if (!chosen.isEmpty())
        return chosen;
    // A default QVersionNumber is null and compares below any parsed one, so the first folder
    // holding initdb is taken and later ones replace it only when numerically newer. A folder name
    // that does not parse gives a null number and is never chosen.
    QVersionNumber newest;
    QString newestDir;
    const QDir versions(QStringLiteral("/usr/lib/postgresql"));
    for (const QString &version : versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString bin = versions.filePath(version + QStringLiteral("/bin"));
        const QVersionNumber number = QVersionNumber::fromString(version);
        if (QFile::exists(bin + QStringLiteral("/initdb")) && number > newest) {
            newest = number;
            newestDir = bin;
        }
    }
    if (!newestDir.isEmpty())
        return newestDir;
    // As a last resort, initdb is looked up on PATH and its folder is returned, so binary() can
    // build every tool's path from it.
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("initdb"));
    return onPath.isEmpty() ? QString() : QFileInfo(onPath).absolutePath();
}

// Binding port 0 on loopback lets the kernel pick an unused port, which getsockname reads back.
// The socket is closed at once, so the port is only known to be free at that moment. Any failure
// returns 0.
int freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

// Without the caller's PG* variables, so nothing outside the test picks the
// server, user or password.
QProcessEnvironment cleanEnvironment()
{
    // Copies the test's own environment and drops every variable starting with PG, e.g. PGHOST or
    // PGPASSWORD. It also forces a C.UTF-8 locale so the programs' behaviour does not follow the
    // user's locale.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString &key : environment.keys()) {
        if (key.startsWith(QStringLiteral("PG")))
            environment.remove(key);
    }
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    return environment;
}

// Doubles embedded double quotes and wraps the whole in them, SQL identifier style: a"b becomes
// "a""b".
QString quotedIdentifier(const QString &name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// The same for SQL string literals with single quotes: it's becomes 'it''s'.
QString quotedText(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// For sh -c, each quote closes the single-quoted string, adds an escaped quote and reopens it, so
// it's becomes 'it'\''s'; the shell expands nothing inside single quotes.
QString shellQuoted(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// Encodes everything but unreserved characters, so a socket folder's slashes become %2F and the
// path can stand in the URI's host part.
QString percentEncoded(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

} // namespace

PostgresServer::PostgresServer()
    : binDir_(findBinDir())
{
    // With no binDir_, folder_ stays null: the destructor returns at once, socketDir() gives an
    // empty string and isRunning() stays false.
    if (binDir_.isEmpty()) {
        error_ = QStringLiteral("no PostgreSQL server programs (initdb); scripts/install-deps.sh installs them");
        return;
    }
    // A Unix socket's path is limited to about a hundred bytes, so the
    // folder sits right under /tmp whatever TMPDIR says.
    folder_ = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/promilog-pg-XXXXXX"));
    if (!folder_->isValid()) {
        error_ = QStringLiteral("cannot create a temporary folder: ") + folder_->errorString();
        return;
    }
    // Under root the programs run as postgres, which must own the folder to create the data
    // directory in it.
    if (runningAsRoot()) {
        const passwd *account = ::getpwnam(serverUser.toLocal8Bit().constData());
        // A missing account and a failed chown give the same error.
        if (!account || ::chown(QFile::encodeName(folder_->path()).constData(), account->pw_uid, account->pw_gid) != 0) {
            error_ = QStringLiteral("cannot give the temporary folder to user postgres");
            return;
        }
    }
    // The watchdog starts only once the server runs; if initdb or every start attempt fails,
    // error_ already holds the reason.
    if (initCluster() && startOnFreePort())
        startWatchdog();
}

PostgresServer::~PostgresServer()
{
    // Also covers a constructor that stopped before the folder existed. folder_ is destroyed after
    // this body, which removes the data directory once the server is down.
    if (!folder_)
        return;
    if (running_) {
        // Immediate mode skips the shutdown checkpoint, since the data is about to be deleted
        // anyway.
        const testsupport::ProgramRun run = runAsServerUser(binary(QStringLiteral("pg_ctl")),
                                        {QStringLiteral("-D"), dataDir(), QStringLiteral("-m"),
                                         QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("stop")});
        // Whatever pg_ctl said, no server may outlive the test.
        QFile pidFile(dataDir() + QStringLiteral("/postmaster.pid"));
        // Only when pg_ctl failed: the first line of postmaster.pid holds the postmaster's process
        // id, which then gets SIGKILL.
        if (run.exitCode != 0 && pidFile.open(QIODevice::ReadOnly)) {
            const qint64 pid = pidFile.readLine().trimmed().toLongLong();
            if (pid > 0)
                ::kill(static_cast<pid_t>(pid), SIGKILL);
        }
    }
    // Killed so it does not linger until the test process ends and then try to stop a server and
    // remove a folder that are already gone.
    if (watchdogPid_ > 0)
        ::kill(static_cast<pid_t>(watchdogPid_), SIGKILL);
}

QString PostgresServer::socketDir() const
{
    return folder_ ? folder_->path() : QString();
}

QString PostgresServer::uri(const QString &database, const QString &user) const
{
    // One arg() for all: a percent escape in one part must not be taken for
    // a place-marker by the next.
    return QStringLiteral("postgresql://%1@%2:%3/%4")
        .arg(percentEncoded(user), percentEncoded(socketDir()), QString::number(port_), percentEncoded(database));
}

QString PostgresServer::tcpUri(const QString &database, const QString &user) const
{
    return QStringLiteral("postgresql://%1@127.0.0.1:%2/%3")
        .arg(percentEncoded(user), QString::number(port_), percentEncoded(database));
}

bool PostgresServer::createDatabase(const QString &name, const QString &owner)
{
    // Both names are quoted, so they keep their case and may hold any characters; an empty owner
    // adds no OWNER clause.
    QString statement = QStringLiteral("CREATE DATABASE ") + quotedIdentifier(name);
    if (!owner.isEmpty())
        statement += QStringLiteral(" OWNER ") + quotedIdentifier(owner);
    bool ok = false;
    // Runs in the postgres database, which initdb creates in every new cluster.
    psql(QStringLiteral("postgres"), statement, &ok);
    return ok;
}

bool PostgresServer::createRole(const QString &name, const QString &password)
{
    bool ok = false;
    psql(QStringLiteral("postgres"),
         QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD %2").arg(quotedIdentifier(name), quotedText(password)), &ok);
    return ok;
}

QString PostgresServer::psql(const QString &database, const QString &sql, bool *ok)
{
    // -X skips psqlrc, -q is quiet, -A gives unaligned and -t tuples-only output, and
    // ON_ERROR_STOP=1 makes an SQL error end psql with a non-zero exit code. It connects through
    // the socket folder as the superuser, with a 60-second limit.
    const testsupport::ProgramRun run = testsupport::runProgram(
        binary(QStringLiteral("psql")),
        {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-A"), QStringLiteral("-t"), QStringLiteral("-v"),
         QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-h"), socketDir(), QStringLiteral("-p"),
         QString::number(port_), QStringLiteral("-U"), serverUser, QStringLiteral("-d"), database,
         QStringLiteral("-c"), sql},
        60000, cleanEnvironment());
    // Only a failure writes error_.
    if (run.exitCode != 0)
        error_ = QStringLiteral("psql: ") + run.err;
    if (ok)
        *ok = run.exitCode == 0;
    QString output = run.out;
    // Drops just one trailing newline: a single value 42 comes back as "42", while several rows
    // keep the newlines between them.
    if (output.endsWith(QLatin1Char('\n')))
        output.chop(1);
    return output;
}

bool PostgresServer::stop()
{
    // Fast mode disconnects clients and shuts down cleanly; -w waits until the server has stopped,
    // so a following start() can reuse the port.
    const testsupport::ProgramRun run = runAsServerUser(binary(QStringLiteral("pg_ctl")),
                                    {QStringLiteral("-D"), dataDir(), QStringLiteral("-m"), QStringLiteral("fast"),
                                     QStringLiteral("-w"), QStringLiteral("stop")});
    if (run.exitCode != 0) {
        fail(QStringLiteral("pg_ctl stop failed"), run);
        return false;
    }
    // running_ turns false only on success, so after a failed stop the destructor still tries to
    // stop the server.
    running_ = false;
    return true;
}

bool PostgresServer::start()
{
    // -l keeps the server log in the temporary folder where fail() reads it; -o passes the port to
    // the server; -w with -t 30 waits up to 30 seconds for it to accept connections.
    const testsupport::ProgramRun run = runAsServerUser(
        binary(QStringLiteral("pg_ctl")),
        {QStringLiteral("-D"), dataDir(), QStringLiteral("-l"), folder_->filePath(QStringLiteral("server.log")),
         QStringLiteral("-o"), QStringLiteral("-p %1").arg(port_), QStringLiteral("-w"), QStringLiteral("-t"),
         QStringLiteral("30"), QStringLiteral("start")});
    running_ = run.exitCode == 0;
    if (!running_)
        fail(QStringLiteral("pg_ctl start failed on port %1").arg(port_), run);
    return running_;
}

testsupport::ProgramRun PostgresServer::runAsServerUser(const QString &program, const QStringList &arguments) const
{
    // runuser -u postgres -- runs the program as that account; the cleaned environment is used
    // either way.
    if (runningAsRoot())
        return testsupport::runProgram(QStringLiteral("runuser"),
                                       QStringList{QStringLiteral("-u"), serverUser, QStringLiteral("--"), program} + arguments,
                                       60000, cleanEnvironment());
    return testsupport::runProgram(program, arguments, 60000, cleanEnvironment());
}

bool PostgresServer::initCluster()
{
    // --no-sync skips flushing the new files to disk; -U names the cluster's superuser postgres
    // whatever account runs initdb.
    const testsupport::ProgramRun run = runAsServerUser(binary(QStringLiteral("initdb")),
                                    {QStringLiteral("-D"), dataDir(), QStringLiteral("-U"), serverUser,
                                     QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--locale=C.UTF-8"),
                                     QStringLiteral("--no-sync"), QStringLiteral("--no-instructions")});
    if (run.exitCode != 0) {
        fail(QStringLiteral("initdb failed"), run);
        return false;
    }
    // Rewriting the files keeps their owner, so the server can still read them.
    QFile access(dataDir() + QStringLiteral("/pg_hba.conf"));
    QFile settings(dataDir() + QStringLiteral("/postgresql.conf"));
    // pg_hba.conf is truncated and replaced, while postgresql.conf is appended to, so the settings
    // written below override initdb's earlier lines.
    if (!access.open(QIODevice::WriteOnly | QIODevice::Truncate) || !settings.open(QIODevice::Append)) {
        error_ = QStringLiteral("cannot write the server's configuration");
        return false;
    }
    access.write("local all postgres trust\n"
                 "local all all scram-sha-256\n"
                 "host all postgres 127.0.0.1/32 trust\n"
                 "host all all 127.0.0.1/32 scram-sha-256\n");
    // A test server's data is thrown away, so it never waits for the disk.
    settings.write(QStringLiteral("\nlisten_addresses = '127.0.0.1'\n"
                                  "unix_socket_directories = '%1'\n"
                                  "fsync = off\n"
                                  "synchronous_commit = off\n"
                                  "full_page_writes = off\n"
                                  "shared_buffers = 16MB\n"
                                  "max_connections = 40\n")
                       .arg(socketDir())
                       .toUtf8());
    return true;
}

// The port is free when chosen but another process may take it before the
// server binds it, so a failed start tries another.
bool PostgresServer::startOnFreePort()
{
    // Five attempts, each with a freshly chosen port; a 0 from freePort skips start() but still
    // uses up an attempt.
    for (int attempt = 0; attempt < 5; ++attempt) {
        port_ = freePort();
        if (port_ > 0 && start())
            return true;
    }
    return false;
}

// A test process that crashes or is killed never runs its destructors; this
// shell outlives it just long enough to stop the server and remove its folder.
void PostgresServer::startWatchdog()
{
    // The binary and data paths are shell-quoted, since they are spliced into the sh -c script.
    const QString stopCommand = QStringLiteral("%1 -D %2 -m immediate stop")
                                    .arg(shellQuoted(binary(QStringLiteral("pg_ctl"))), shellQuoted(dataDir()));
    // kill -0 only checks that the test process still exists. Once it is gone, pg_ctl stops the
    // server and the folder is removed. Under root the runuser prefix fills %2; otherwise it is
    // left empty.
    const QString script
        = QStringLiteral("while kill -0 %1 2>/dev/null; do sleep 1; done; %2 %3; rm -rf %4")
              .arg(QString::number(::getpid()),
                   runningAsRoot() ? QStringLiteral("runuser -u %1 --").arg(serverUser) : QString(),
                   stopCommand, shellQuoted(socketDir()));
    // startDetached lets the shell outlive this QProcess object and the test process, and stores
    // its pid for the destructor. All three standard streams go to the null device, so the shell
    // keeps no pipe to the test.
    QProcess watchdog;
    watchdog.setProgram(QStringLiteral("sh"));
    watchdog.setArguments({QStringLiteral("-c"), script});
    watchdog.setProcessEnvironment(cleanEnvironment());
    watchdog.setStandardInputFile(QProcess::nullDevice());
    watchdog.setStandardOutputFile(QProcess::nullDevice());
    watchdog.setStandardErrorFile(QProcess::nullDevice());
    watchdog.startDetached(&watchdogPid_);
}

void PostgresServer::fail(const QString &what, const testsupport::ProgramRun &run)
{
    // Adds the last 2000 bytes of server.log when it can be read; stdout and stderr are joined
    // without a separator.
    QFile log(folder_->filePath(QStringLiteral("server.log")));
    const QString logText = log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll().right(2000)) : QString();
    error_ = what + QStringLiteral(": ") + run.out + run.err + (logText.isEmpty() ? QString() : QStringLiteral("\nserver log:\n") + logText);
}

QString PostgresServer::dataDir() const
{
    // The cluster lives in data inside the temporary folder, beside server.log and the Unix
    // socket.
    return folder_->filePath(QStringLiteral("data"));
}

QString PostgresServer::binary(const QString &name) const
{
    return binDir_ + QLatin1Char('/') + name;
}
