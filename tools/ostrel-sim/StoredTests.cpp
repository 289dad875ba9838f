/*
 * Supplies the stored tests the simulated instrument reports: read from a CSV file or generated
 * from a seed, and encoded into the 26-byte record reply an X command returns. loadTestsCsv checks
 * each line through parseLine and appends the results. generateTests gives the same tests for the
 * same count, seed and last date. encodeTestReply is called per slot by the instrument model.
 */
#include "StoredTests.h"

#include <QDateTime>
#include <QFile>
#include <QRandomGenerator>
#include <QTextStream>

namespace sim {

namespace {

bool parseLine(const QString &line, StoredTest &test, QString &error)
{
    // Fields are split at every comma, so no field may contain one, and exactly six are required.
    const QStringList fields = line.split(QLatin1Char(','));
    if (fields.size() != 6) {
        error = QStringLiteral("expected 6 fields, found %1").arg(fields.size());
        return false;
    }
    bool numberOk = false;
    bool modeOk = false;
    test.number = fields[0].trimmed().toInt(&numberOk);
    test.date = QDate::fromString(fields[1].trimmed(), QStringLiteral("yyyy-MM-dd"));
    test.time = QTime::fromString(fields[2].trimmed(), QStringLiteral("HH:mm:ss"));
    test.resultText = fields[3].trimmed().toLatin1();
    test.mode = fields[4].trimmed().toInt(&modeOk);
    const QString attempt = fields[5].trimmed();
    // All fields are parsed before any is checked, and only the first failing check sets a
    // message. This relies on error being empty on entry, as loadTestsCsv passes it.
    if (!numberOk || test.number < 0 || test.number > 9999)
        error = QStringLiteral("test number must be 0 to 9999");
    else if (!test.date.isValid() || test.date.year() < 2000 || test.date.year() > 2099)
        error = QStringLiteral("date must be YYYY-MM-DD between 2000 and 2099");
    else if (!test.time.isValid())
        error = QStringLiteral("time must be HH:MM:SS");
    else if (test.resultText.size() > 4)
        error = QStringLiteral("result text has more than 4 characters");
    else if (!modeOk || test.mode < 0 || test.mode > 99)
        error = QStringLiteral("mode code must be 0 to 99");
    else if (attempt.size() > 1)
        error = QStringLiteral("attempt must be one character");
    if (!error.isEmpty())
        return false;
    // An empty attempt field stands for the digit '0'.
    test.attemptDigit = attempt.isEmpty() ? '0' : attempt.at(0).toLatin1();
    return true;
}

} // namespace

bool loadTestsCsv(const QString &path, QList<StoredTest> &tests, QString &error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    QTextStream in(&file);
    // lineNumber also counts skipped blank and # lines, so messages point at the real file line.
    int lineNumber = 0;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        ++lineNumber;
        if (line.trimmed().isEmpty() || line.trimmed().startsWith(QLatin1Char('#')))
            continue;
        StoredTest test;
        QString reason;
        if (!parseLine(line, test, reason)) {
            error = QStringLiteral("%1:%2: %3").arg(path).arg(lineNumber).arg(reason);
            return false;
        }
        // Tests are appended to whatever the list already holds.
        tests.append(test);
    }
    return true;
}

QList<StoredTest> generateTests(int count, quint32 seed, const QDate &lastDate)
{
    QRandomGenerator random(seed);
    QList<StoredTest> tests;
    tests.reserve(count);
    QDateTime moment(QDate(2024, 3, 1), QTime(8, 0, 0));
    for (int i = 0; i < count; ++i) {
        // Shifts run from early morning to late evening, tests minutes apart.
        moment = moment.addSecs(120 + random.bounded(3000));
        if (moment.time().hour() >= 22)
            moment = QDateTime(moment.date().addDays(1), QTime(6, random.bounded(60), random.bounded(60)));
        StoredTest test;
        // Numbers wrap, so the 10000th test gets number 0.
        test.number = (i + 1) % 10000;
        test.date = moment.date();
        test.time = moment.time();
        test.resultText = "0.00";
        // roll splits the tests: 0-77 a 0.00 breath test; 78-87 a breath test of 0.05 to 1.44, or
        // 2.00 at 87; 88-90 self-tests; 91-92 calibrations at 0.50; 93-96 refusals with attempt
        // digit 0 to 3; 97-99 no result.
        const int roll = random.bounded(100);
        if (roll < 78) {
            test.mode = 1;
        } else if (roll < 88) {
            test.mode = 1;
            test.resultText = roll == 87 ? QByteArray("2.00")
                                         : QByteArray::number(0.05 + random.bounded(140) / 100.0, 'f', 2);
        } else if (roll < 91) {
            test.mode = 2;
        } else if (roll < 93) {
            test.mode = 3;
            test.resultText = "0.50";
        } else if (roll < 97) {
            test.mode = 51;
            test.attemptDigit = char('0' + random.bounded(4));
        } else {
            test.mode = 52;
        }
        tests.append(test);
    }
    // Recent tests show up in the program's default date range.
    const qint64 shift = tests.isEmpty() ? 0 : tests.last().date.daysTo(lastDate);
    for (StoredTest &test : tests)
        test.date = test.date.addDays(shift);
    return tests;
}

QByteArray encodeTestReply(const StoredTest &test)
{
    // Example: test 42 at 14:05:09 on 2024-03-07 starts 0042140509070324, giving number, hour,
    // minute, second, day, month and two-digit year.
    QByteArray reply = QString::asprintf("%04d%02d%02d%02d%02d%02d%02d", test.number % 10000, test.time.hour(),
                                         test.time.minute(), test.time.second(), test.date.day(),
                                         test.date.month(), test.date.year() % 100)
                           .toLatin1();
    // The result text takes bytes 16 to 19, padded with NUL. For mode 51, byte 18 is replaced by
    // the attempt digit.
    reply.append(test.resultText.left(4).leftJustified(4, '\0'));
    if (test.mode == 51)
        reply[18] = test.attemptDigit;
    reply.append(QString::asprintf("%02d", test.mode % 100).toLatin1());
    // The mode digits at 20-21, then CR, LF and two NULs, make 26 bytes, the same size as an
    // erased slot's reply.
    reply.append("\r\n\0\0", 4);
    return reply;
}

} // namespace sim
