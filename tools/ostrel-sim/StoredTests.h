#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QTime>

namespace sim {

// One test as the simulated instrument keeps it.
struct StoredTest {
    int number = 0;
    QDate date;
    QTime time;
    QByteArray resultText; // up to 4 ASCII bytes, e.g. "0.00"
    int mode = 1;
    char attemptDigit = '0'; // travels in the result text's third byte for mode 51
};

// Reads tests from CSV lines "number,YYYY-MM-DD,HH:MM:SS,result,mode,attempt";
// blank lines and lines starting with '#' are skipped. On a bad line returns
// false with the reason in error.
bool loadTestsCsv(const QString &path, QList<StoredTest> &tests, QString &error);

// count plausible tests of one working instrument, oldest first, the newest
// on lastDate; the same for the same seed and date.
QList<StoredTest> generateTests(int count, quint32 seed, const QDate &lastDate);

// The 26-byte stored-test reply for a test.
QByteArray encodeTestReply(const StoredTest &test);

} // namespace sim
