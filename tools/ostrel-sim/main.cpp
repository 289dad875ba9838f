// ostrel-sim: a simulated instrument on a pseudo-terminal (see --help).
#include "Announcement.h"
#include "InstrumentModel.h"
#include "LineLoop.h"
#include "PseudoTerminal.h"
#include "SimOptions.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>

namespace {

// Written only by the signal handler and read by the line loop. A volatile sig_atomic_t is the
// type a handler may write.
volatile std::sig_atomic_t stopRequested = 0;

void requestStop(int)
{
    stopRequested = 1;
}

// Blocks the stop signals outside the line's wait, so one arriving between
// two checks still ends the wait; returns the mask to wait with.
sigset_t installStopSignals()
{
    // sa_flags stays zero, so SA_RESTART is not set and a blocking call interrupted by a stop
    // signal returns with EINTR instead of resuming.
    struct sigaction action{};
    action.sa_handler = requestStop;
    sigemptyset(&action.sa_mask);
    sigset_t blocked;
    sigemptyset(&blocked);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        sigaction(signal, &action, nullptr);
        sigaddset(&blocked, signal);
    }
    sigset_t waitMask;
    // The previous mask is saved into waitMask. The three stop signals are then taken out of it,
    // so the wait alone lets them through.
    sigprocmask(SIG_BLOCK, &blocked, &waitMask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        sigdelset(&waitMask, signal);
    // With SIGPIPE ignored, a write that would raise it fails with an error instead of ending the
    // process.
    std::signal(SIGPIPE, SIG_IGN);
    return waitMask;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ostrel-sim"));

    sim::SimOptions options;
    QString error;
    if (!sim::parseOptions(QCoreApplication::arguments(), options, error)) {
        std::fprintf(stderr, "ostrel-sim: %s\n", qPrintable(error));
        return 2;
    }
    const sigset_t waitMask = installStopSignals();

    sim::PseudoTerminal terminal;
    if (!terminal.open(error)) {
        std::fprintf(stderr, "ostrel-sim: no pseudo-terminal: %s\n", qPrintable(error));
        return 1;
    }
    sim::Announcement announcement;
    // When announcing fails, the slave path itself is printed, so the caller still gets a port it
    // can open.
    QString port = terminal.slavePath();
    if (announcement.announce(terminal.slavePath(), error))
        port = announcement.linkPath();
    else
        std::fprintf(stderr, "ostrel-sim: port not announced: %s\n", qPrintable(error));
    // The PORT line is flushed at once, because stdout to a pipe is fully buffered and a waiting
    // parent would not see it.
    std::printf("PORT %s\n", qPrintable(port));
    std::fflush(stdout);

    sim::InstrumentModel model(options.setup);
    // Runs until a stop signal, a dropped line or a failure ends it. The announcement and terminal
    // are cleaned up for every ending.
    const sim::LineEnd end = sim::serveLine(terminal.masterFd(), model, options.timing, stopRequested, waitMask);
    announcement.withdraw();
    terminal.close();
    // A dropped line still exits with 0; only Failed gives 1.
    if (end == sim::LineEnd::Dropped) {
        std::fprintf(stderr, "ostrel-sim: line dropped\n");
        return 0;
    }
    return end == sim::LineEnd::Failed ? 1 : 0;
}
