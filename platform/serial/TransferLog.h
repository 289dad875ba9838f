#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QString>

namespace serial {

// A text record of one download for support: the line settings, every frame
// sent and received in hex with its offset from the start, every discarded
// reply, and what the program made of it. One line per event:
//   # Promilog transfer log
//   start 2026-12-13T05:40:00
//   port /dev/ttyUSB0 9600 8N1
//   +0.012 TX 40 56 00 00 56
//   +0.031 RX 40 56 01 57
//   +1.013 purge
//   +2.000 note Ошибка подключения!
// A log that cannot be written never stops the download: the log turns itself
// off and says why in problem().
class TransferLog {
public:
    // Opens a new log in folder, keeping the newest `keep` logs there.
    TransferLog(const QString &folder, int keep = 30);
    // Writes to the given file (the command line's --log FILE).
    explicit TransferLog(const QString &filePath, std::nullptr_t);

    bool isWriting() const { return file_.isOpen(); }
    QString path() const { return file_.fileName(); }
    QString problem() const { return problem_; }

    void port(const QString &name, qint32 baud);
    void sent(const QByteArray &bytes);
    void received(const QByteArray &bytes);
    void purged();
    void note(const QString &text);

private:
    void open(const QString &filePath);
    void event(const QByteArray &what);

    QFile file_;
    QElapsedTimer clock_;
    QString problem_;
};

// One request of the program and the instrument's answer to it, as a log
// recorded them; an empty reply means the instrument stayed silent.
struct LoggedExchange {
    QByteArray request;
    QByteArray reply;
};

// Reads the exchanges of a log back. Returns false with the reason (naming
// the line) when the file is not a transfer log or is damaged.
bool readTransferLog(const QString &path, QList<LoggedExchange> &exchanges, QString &error);

} // namespace serial
