/*
 * Writes a timed text log of a serial exchange and reads such a log back. The writer opens a file
 * named after its start time and prunes older logs. It writes each event as a "+seconds.millis
 * what" line and flushes it at once. A failed write stores the reason in problem_ and closes the
 * file, so later events are dropped. readTransferLog parses the same format into request and reply
 * pairs and rejects the whole file at its first bad line.
 */
#include "serial/TransferLog.h"

#include <QDateTime>
#include <cctype>
#include <QDir>
#include <QFileInfo>

namespace serial {

namespace {

const QByteArray Header = QByteArrayLiteral("# Promilog transfer log");
const QString LogPattern = QStringLiteral("download-*.log");

// Longest line a log can hold: a record reply is a few dozen bytes in hex.
constexpr qsizetype MaxLineLength = 4096;

void pruneOldLogs(QDir folder, int keep)
{
    // The names carry the start time, so name order is age order.
    const QStringList logs = folder.entryList({LogPattern}, QDir::Files, QDir::Name);
    // Runs after the new log is open, so the new log counts among those kept: with 12 logs and
    // keep 10, the two oldest go.
    for (qsizetype i = 0; i + keep < logs.size(); ++i)
        folder.remove(logs.at(i));
}

} // namespace

TransferLog::TransferLog(const QString &folder, int keep)
{
    // On failure the file stays closed, so every later event is skipped and problem_ holds the
    // reason.
    if (!QDir().mkpath(folder)) {
        problem_ = QStringLiteral("Журнал обмена не записан: не удалось создать папку %1")
                       .arg(QDir::toNativeSeparators(folder));
        return;
    }
    const QString name = QStringLiteral("download-%1.log")
                             .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")));
    open(QDir(folder).filePath(name));
    // Old logs are pruned only once the new one could be opened.
    if (isWriting())
        pruneOldLogs(QDir(folder), keep);
}

// Writes to exactly this path, with no pruning.
TransferLog::TransferLog(const QString &filePath, std::nullptr_t)
{
    open(filePath);
}

void TransferLog::open(const QString &filePath)
{
    file_.setFileName(filePath);
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        problem_ = QStringLiteral("Журнал обмена не записан: %1: %2")
                       .arg(QDir::toNativeSeparators(filePath), file_.errorString());
        return;
    }
    // Time offsets on event lines count from here.
    clock_.start();
    file_.write(Header + '\n');
    file_.write("start " + QDateTime::currentDateTime().toString(Qt::ISODate).toUtf8() + '\n');
    file_.flush();
}

void TransferLog::event(const QByteArray &what)
{
    if (!file_.isOpen())
        return;
    const qint64 ms = clock_.elapsed();
    // 61005 ms gives "+61.005"; 7 ms gives "+0.007".
    const QByteArray line = '+' + QByteArray::number(ms / 1000) + '.'
                            + QByteArray::number(ms % 1000).rightJustified(3, '0') + ' ' + what + '\n';
    // Flushed at once: the log is most wanted after a crash or a pulled plug.
    if (file_.write(line) != line.size() || !file_.flush()) {
        problem_ = QStringLiteral("Журнал обмена не записан: %1").arg(file_.errorString());
        file_.close();
    }
}

void TransferLog::port(const QString &name, qint32 baud)
{
    if (!file_.isOpen())
        return;
    // Carries no time offset; the reader skips it.
    file_.write("port " + name.toUtf8() + ' ' + QByteArray::number(baud) + " 8N1\n");
    file_.flush();
}

void TransferLog::sent(const QByteArray &bytes)
{
    // Two hex digits per byte, with one space between bytes, as the reader checks.
    event("TX " + bytes.toHex(' '));
}

void TransferLog::received(const QByteArray &bytes)
{
    event("RX " + bytes.toHex(' '));
}

void TransferLog::purged()
{
    event("purge");
}

void TransferLog::note(const QString &text)
{
    // One line per note, so a reader can always split the log into lines.
    event("note " + QString(text).replace(QLatin1Char('\n'), QStringLiteral(" / ")).toUtf8());
}

bool readTransferLog(const QString &path, QList<LoggedExchange> &exchanges, QString &error)
{
    exchanges.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    int number = 0;
    auto refuse = [&](const QString &why) {
        // Clears what was parsed so far, so a caller never gets a partial list.
        error = QStringLiteral("%1:%2: %3").arg(path).arg(number).arg(why);
        exchanges.clear();
        return false;
    };
    bool sawHeader = false;
    while (!file.atEnd()) {
        QByteArray line = file.readLine(MaxLineLength + 1);
        ++number;
        if (line.size() > MaxLineLength)
            return refuse(QStringLiteral("line too long"));
        line = line.trimmed();
        if (!sawHeader) {
            // The first line must be the header; an empty file is caught after the loop.
            if (line != Header)
                return refuse(QStringLiteral("not a Promilog transfer log"));
            sawHeader = true;
            continue;
        }
        if (line.isEmpty() || line.startsWith("start ") || line.startsWith("port "))
            continue;
        if (!line.startsWith('+'))
            return refuse(QStringLiteral("unexpected line"));
        const qsizetype space = line.indexOf(' ');
        bool timeOk = false;
        // Only checks that the offset is a number; the value is not kept.
        line.mid(1, space - 1).toDouble(&timeOk);
        if (space < 0 || !timeOk)
            return refuse(QStringLiteral("bad time offset"));
        const QByteArray what = line.mid(space + 1);
        if (what.startsWith("TX ") || what.startsWith("RX ")) {
            const QByteArray hex = what.mid(3);
            for (char c : hex) {
                if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ' ')
                    return refuse(QStringLiteral("bad hex bytes"));
            }
            const QByteArray bytes = QByteArray::fromHex(hex);
            // "01 a2" has 5 characters for 2 bytes, and 2*3-1 is 5; odd digits or doubled spaces
            // fail this check.
            if (bytes.isEmpty() || bytes.size() * 3 - 1 != hex.size())
                return refuse(QStringLiteral("bad hex bytes"));
            // Each TX starts a new exchange. An RX fills the last exchange's reply once; an RX
            // first or a second RX is refused.
            if (what.startsWith("TX"))
                exchanges.append({bytes, {}});
            else if (exchanges.isEmpty() || !exchanges.last().reply.isEmpty())
                return refuse(QStringLiteral("reply without a request"));
            else
                exchanges.last().reply = bytes;
        } else if (what != "purge" && !what.startsWith("note ")) {
            // Purge and note lines are accepted but yield nothing.
            return refuse(QStringLiteral("unknown event"));
        }
    }
    if (!sawHeader) {
        ++number;
        return refuse(QStringLiteral("not a Promilog transfer log"));
    }
    return true;
}

} // namespace serial
