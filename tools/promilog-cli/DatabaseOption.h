#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>

// --db FILE or --db postgresql://URI of the commands that work on the test
// database (read by StoreLocation). Without it they use the program's own
// database: prom.mdb beside the programs when there is one, otherwise the one
// in the user's data folder. They never create it.
class DatabaseOption {
public:
    void addTo(QCommandLineParser &parser) const { parser.addOption(option_); }
    QString text(const QCommandLineParser &parser) const;

private:
    QCommandLineOption option_{QStringLiteral("db"), QString(), QStringLiteral("FILE|URI")};
};
