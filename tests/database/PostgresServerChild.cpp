// Starts a private server, prints its folder and the server's process id,
// then dies without running any destructor, as a crashing test would.

#include "PostgresServer.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    PostgresServer server;
    if (!server.isRunning()) {
        std::fprintf(stderr, "%s\n", qPrintable(server.error()));
        return 2;
    }
    QFile pidFile(server.socketDir() + QStringLiteral("/data/postmaster.pid"));
    if (!pidFile.open(QIODevice::ReadOnly))
        return 3;
    std::printf("%s\n%s\n", qPrintable(server.socketDir()), pidFile.readLine().trimmed().constData());
    std::fflush(stdout);
    std::abort();
}
