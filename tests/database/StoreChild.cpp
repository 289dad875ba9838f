// Stores a download into a database and prints the number of each test as
// it is handled, so that a test can kill it at a point it chooses; with a
// third argument it kills itself once that test has been handled. The lines
// are long so that a test that stops reading holds the child back as soon
// as the pipe is full, and the child cannot finish before it is killed.
// A child that finishes prints how many tests it added.
//
//   store_child DATABASE COUNT [KILL-AT]

#include "StoreChildRows.h"

#include "database/Database.h"
#include "database/TestStore.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    const int count = std::atoi(argv[2]);
    const int killAt = argc > 3 ? std::atoi(argv[3]) : 0;
    Database database(QString::fromLocal8Bit(argv[1]));
    database.open();
    const auto progress = [killAt](const teststore::Counts &c) {
        std::printf("%-63d\n", c.loaded);
        std::fflush(stdout);
        if (c.loaded == killAt)
            std::raise(SIGKILL);
    };
    const teststore::Counts counts
        = teststore::store(database, storechild::device, storechild::download(count), progress, nullptr,
                           storechild::batching);
    std::printf("added %d\n", counts.added);
    return 0;
}
