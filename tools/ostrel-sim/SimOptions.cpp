/*
 * Turns the command line into the InstrumentSetup and LineTiming the simulator runs with. Numbers
 * are first range-checked into wide temporaries and narrowed only after all checks pass. The test
 * list is then read from a CSV file or generated. The ring's start and end are reconciled with it,
 * either by deriving end from the number of tests or by requiring a given end to match. Any
 * failure returns false with a message and may leave options partly filled.
 */
#include "SimOptions.h"

#include <QCommandLineParser>
#include <QRegularExpression>

namespace sim {

namespace {

const char *const Description =
    "Simulated breath-alcohol instrument on a pseudo-terminal.\n"
    "Prints \"PORT <path>\" as its first line, announces the port for the\n"
    "program's port list and serves the line until SIGINT or SIGTERM.\n"
    "Commands are named by letter and argument: R<address> (memory read),\n"
    "V0 and V1 (identity), X<slot> (stored test in ring slot).";

bool readNumber(const QCommandLineParser &parser, const QString &name, qint64 min, qint64 max, qint64 &value,
                QString &error)
{
    // An absent option leaves value as it was, so the caller's initial value is the default. Both
    // bounds are inclusive.
    if (!parser.isSet(name))
        return true;
    bool ok = false;
    const qint64 number = parser.value(name).toLongLong(&ok);
    if (!ok || number < min || number > max) {
        error = QStringLiteral("--%1 must be a number from %2 to %3").arg(name).arg(min).arg(max);
        return false;
    }
    value = number;
    return true;
}

bool readFaults(const QCommandLineParser &parser, const QString &name, Fault fault, InstrumentSetup &setup,
                QString &error)
{
    // The pattern accepts only names of the form commandName gives a frame: R or X with a number,
    // and V0 or V1. Faults are looked up by that name.
    static const QRegularExpression command(QStringLiteral("^(R\\d+|V[01]|X\\d+)$"));
    for (const QString &value : parser.values(name)) {
        if (!command.match(value).hasMatch()) {
            error = QStringLiteral("--%1: %2 is not a command such as R205, V0 or X7").arg(name, value);
            return false;
        }
        // insert replaces an earlier entry. The three fault options are read as no-reply, then
        // bad-checksum, then overlong, so a command given to several of them keeps the last of
        // these.
        setup.faults.insert(value, fault);
    }
    return true;
}

bool readSlots(const QCommandLineParser &parser, const QString &name, QSet<int> &slotSet, QString &error)
{
    for (const QString &value : parser.values(name)) {
        bool ok = false;
        const int slot = value.toInt(&ok);
        if (!ok || slot < 0 || slot > 65535) {
            error = QStringLiteral("--%1 takes a ring slot from 0 to 65535").arg(name);
            return false;
        }
        slotSet.insert(slot);
    }
    return true;
}

} // namespace

bool parseOptions(const QStringList &arguments, SimOptions &options, QString &error)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(Description));
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("serial"), QStringLiteral("Serial number, 0 to 16777215 (default 12345)."), QStringLiteral("n")},
        {QStringLiteral("identity"), QStringLiteral("The two identity bytes answered to V0 and V1 (default 1,2)."),
         QStringLiteral("h,l")},
        {QStringLiteral("capacity"), QStringLiteral("Slots in the record ring, 0 to 65535 (default 3000)."),
         QStringLiteral("n")},
        {QStringLiteral("start"), QStringLiteral("Slot of the oldest test (default 0)."), QStringLiteral("slot")},
        {QStringLiteral("end"),
         QStringLiteral("Slot after the newest test (default: start + number of tests). An end below the start "
                        "makes a wrapped ring in which all capacity slots hold tests, the oldest at end."),
         QStringLiteral("slot")},
        {QStringLiteral("tests"),
         QStringLiteral("CSV file of tests, oldest first, one per line: test number, YYYY-MM-DD, HH:MM:SS, result "
                        "text (up to 4 characters, e.g. 0.00), mode code (1 breath, 2 self-test, 3 calibration, "
                        "51 refusal/attempts, 52 no result), attempt digit. Lines starting with # are skipped."),
         QStringLiteral("file")},
        {QStringLiteral("generate"),
         QStringLiteral("Generate n realistic tests instead of reading a file (default: as many as the ring "
                        "given by --start and --end holds)."),
         QStringLiteral("n")},
        {QStringLiteral("seed"), QStringLiteral("Seed of --generate (default 1)."), QStringLiteral("n")},
        {QStringLiteral("last-date"),
         QStringLiteral("Day of the newest generated test, YYYY-MM-DD (default today)."), QStringLiteral("date")},
        {QStringLiteral("no-reply"), QStringLiteral("Never answer this command, e.g. R1, R205, V0, X7. Repeatable."),
         QStringLiteral("command")},
        {QStringLiteral("bad-checksum"),
         QStringLiteral("Answer this R or V command with a wrong checksum. Repeatable."), QStringLiteral("command")},
        {QStringLiteral("overlong"),
         QStringLiteral("Answer this command with four bytes too many. Repeatable."), QStringLiteral("command")},
        {QStringLiteral("invalid-date"), QStringLiteral("Send month 13 in the test of this ring slot. Repeatable."),
         QStringLiteral("slot")},
        {QStringLiteral("invalid-time"), QStringLiteral("Send hour 24 in the test of this ring slot. Repeatable."),
         QStringLiteral("slot")},
        {QStringLiteral("drop-after"),
         QStringLiteral("After answering k test requests, close the line and exit when the next is asked for."),
         QStringLiteral("k")},
        {QStringLiteral("delay"), QStringLiteral("Wait this many milliseconds before each reply."),
         QStringLiteral("ms")},
        {QStringLiteral("byte-timing"), QStringLiteral("Send replies byte by byte at the pace of a 9600-baud line.")},
        {QStringLiteral("log"), QStringLiteral("Append every received frame, time-stamped, in hex to this file."),
         QStringLiteral("file")},
        {QStringLiteral("replay"),
         QStringLiteral("Answer as the instrument of this Promilog transfer log did, request by request."),
         QStringLiteral("log")},
    });
    // process prints the help or an error about unknown options and then exits the process itself,
    // so in those cases it never returns here.
    parser.process(arguments);
    if (!parser.positionalArguments().isEmpty()) {
        error = QStringLiteral("unexpected argument %1").arg(parser.positionalArguments().first());
        return false;
    }

    InstrumentSetup &setup = options.setup;
    // end and generate start at -1, meaning not given; serial and capacity start from the setup's
    // defaults.
    qint64 serial = setup.serialNumber, capacity = setup.capacity, seed = 1, generate = -1;
    qint64 start = 0, end = -1, dropAfter = -1, delay = 0;
    if (!readNumber(parser, QStringLiteral("serial"), 0, 0xFFFFFF, serial, error)
        || !readNumber(parser, QStringLiteral("capacity"), 0, 65535, capacity, error)
        || !readNumber(parser, QStringLiteral("start"), 0, 65535, start, error)
        || !readNumber(parser, QStringLiteral("end"), 0, 65535, end, error)
        || !readNumber(parser, QStringLiteral("generate"), 0, 65535, generate, error)
        || !readNumber(parser, QStringLiteral("seed"), 0, 0xFFFFFFFF, seed, error)
        || !readNumber(parser, QStringLiteral("drop-after"), 0, 1000000, dropAfter, error)
        || !readNumber(parser, QStringLiteral("delay"), 0, 600000, delay, error)
        || !readFaults(parser, QStringLiteral("no-reply"), Fault::NoReply, setup, error)
        || !readFaults(parser, QStringLiteral("bad-checksum"), Fault::BadChecksum, setup, error)
        || !readFaults(parser, QStringLiteral("overlong"), Fault::Overlong, setup, error)
        || !readSlots(parser, QStringLiteral("invalid-date"), setup.invalidDateSlots, error)
        || !readSlots(parser, QStringLiteral("invalid-time"), setup.invalidTimeSlots, error))
        return false;
    if (parser.isSet(QStringLiteral("identity"))) {
        const QStringList bytes = parser.value(QStringLiteral("identity")).split(QLatin1Char(','));
        bool okHigh = false, okLow = false;
        const uint high = bytes.value(0).toUInt(&okHigh);
        const uint low = bytes.value(1).toUInt(&okLow);
        // Exactly two comma-separated values from 0 to 255 are accepted: 1,2 and 7,0 pass, while
        // 1,2,3 and 300,1 fail.
        if (bytes.size() != 2 || !okHigh || !okLow || high > 255 || low > 255) {
            error = QStringLiteral("--identity takes two bytes, e.g. 1,2");
            return false;
        }
        setup.identityHigh = quint8(high);
        setup.identityLow = quint8(low);
    }
    // Both values were range-checked above, so these casts cannot truncate.
    setup.serialNumber = quint32(serial);
    setup.capacity = quint16(capacity);

    if (parser.isSet(QStringLiteral("tests"))) {
        // A CSV file replaces generation entirely, so giving --generate as well is an error rather
        // than being ignored.
        if (parser.isSet(QStringLiteral("generate"))) {
            error = QStringLiteral("--tests and --generate exclude each other");
            return false;
        }
        if (!loadTestsCsv(parser.value(QStringLiteral("tests")), setup.tests, error))
            return false;
    }
    const bool wrapped = end >= 0 && end < start;
    // ringCount is -1 when --end is absent. With start 2990, end 10 and capacity 3000 the ring is
    // wrapped and holds 3000 tests; with start 5 and end 25 it holds 20.
    const qint64 ringCount = end < 0 ? -1 : (wrapped ? capacity : end - start);
    QDate lastDate = QDate::currentDate();
    if (parser.isSet(QStringLiteral("last-date"))) {
        lastDate = QDate::fromString(parser.value(QStringLiteral("last-date")), QStringLiteral("yyyy-MM-dd"));
        // --last-date is checked even with --tests, where it is not used.
        if (!lastDate.isValid() || lastDate.year() < 2001 || lastDate.year() > 2099) {
            error = QStringLiteral("--last-date must be YYYY-MM-DD between 2001 and 2099");
            return false;
        }
    }
    // Without --generate, as many tests are made as the given ring holds, or none when --end is
    // absent.
    if (!parser.isSet(QStringLiteral("tests")))
        setup.tests = generateTests(int(generate >= 0 ? generate : qMax<qint64>(ringCount, 0)), quint32(seed),
                                    lastDate);
    // Without --end the ring is sized to the tests, beginning at start. With --end the tests must
    // fill it exactly, so start 5 and end 25 with 19 tests is rejected.
    if (end < 0)
        end = start + setup.tests.size();
    else if (ringCount != setup.tests.size()) {
        error = QStringLiteral("the ring from slot %1 to %2 holds %3 tests, but %4 were given")
                    .arg(start).arg(end).arg(ringCount).arg(setup.tests.size());
        return false;
    }
    // An end above 65535 can only come from start plus the number of tests. An unwrapped ring must
    // also end within capacity unless capacity is 0: start 2990 with 20 tests in a 3000-slot ring
    // ends at 3010 and is rejected.
    if (end > 65535 || (!wrapped && end > capacity && capacity > 0)) {
        error = QStringLiteral("the tests do not fit into a ring of %1 slots from slot %2").arg(capacity).arg(start);
        return false;
    }
    setup.startIndex = quint16(start);
    setup.endIndex = quint16(end);

    options.timing.byteTiming = parser.isSet(QStringLiteral("byte-timing"));
    options.timing.replyDelayMs = int(delay);
    // The -1 of an absent --drop-after leaves dropping off.
    options.timing.dropAfterRecords = int(dropAfter);
    // An absent --log gives an empty path, which keeps the frame log closed.
    options.timing.logPath = parser.value(QStringLiteral("log"));
    if (parser.isSet(QStringLiteral("replay"))) {
        // The tests and ring are still built and checked above, even though replayed answers never
        // consult them.
        setup.replaying = true;
        if (!serial::readTransferLog(parser.value(QStringLiteral("replay")), setup.replay, error))
            return false;
    }
    return true;
}

} // namespace sim
