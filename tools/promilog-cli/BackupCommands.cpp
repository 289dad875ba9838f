/*
 * Implements the backup and restore commands for a file database. Both parse an optional --db and
 * positional arguments, open the Database, refuse a server store with a message naming the
 * server's own tool, and report the copy with absolute native paths. Backup writes either to a
 * named file or, into a folder, a dated copy made through the backup place read from the program's
 * settings. Restore prepares and then replaces the database from a copy, and names the earlier
 * database it set aside. A DatabaseError becomes a worded message on stderr and exit status 1.
 */
#include "BadArguments.h"
#include "Commands.h"
#include "DatabaseOption.h"

#include "backup/AutomaticCopies.h"
#include "backup/BackupPlace.h"
#include "backup/DatabaseCopy.h"
#include "backup/Restore.h"
#include "database/Database.h"
#include "database/DatabaseError.h"
#include "workplace/DatabaseWording.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QTextStream>

namespace {

int serverStoreRefused(const char *tool)
{
    // Nothing was copied or restored, so the exit status is 1 all the same.
    QTextStream(stderr) << QStringLiteral("База данных на сервере копируется и восстанавливается средствами самого "
                                          "сервера (%1); promilog-cli ничего не сделал.\n")
                               .arg(QLatin1String(tool));
    return 1;
}

// The folder and counts the program itself uses for this database.
backup::BackupPlace placeFor(const QString &databasePath)
{
    // These are the settings the program reads, so this command finds the same backup folder and
    // counts as the window does.
    const QSettings settings(QStringLiteral("korvel"), QStringLiteral("Promilog"));
    return backup::BackupPlace::read(&settings, backup::BackupPlace::defaultFolder(), databasePath);
}

QString shown(const QString &path)
{
    // Relative paths are made absolute first: "out.db" given in /tmp shows as /tmp/out.db, with
    // native separators on Windows.
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// Parses [--db FILE|URI] and between `fewest` and `most` further arguments.
bool parse(QCommandLineParser &parser, const DatabaseOption &db, const char *command, const QStringList &args,
           int fewest, int most)
{
    db.addTo(parser);
    // The command name goes first because QCommandLineParser takes the first element as the
    // program name and skips it.
    const bool ok = parser.parse(QStringList{QLatin1String(command)} + args);
    const qsizetype count = parser.positionalArguments().size();
    // A parse error and a wrong count both give false: with fewest 0 and most 1, two paths are
    // refused.
    return ok && count >= fewest && count <= most;
}

} // namespace

int backupCommand(const QStringList &args)
{
    QCommandLineParser parser;
    const DatabaseOption dbOption;
    if (!parse(parser, dbOption, "backup", args, 0, 1))
        return badArguments(parser, QStringLiteral("Использование: promilog-cli backup [--db FILE|URI] [OUT]\n"));
    const QString db = dbOption.text(parser);
    try {
        Database database(db);
        // A server store's copies are the server's business.
        if (database.location().isServer())
            return serverStoreRefused("pg_dump");
        QString target;
        backup::CopySummary summary;
        const QStringList out = parser.positionalArguments();
        // Only an argument naming an existing folder takes the folder branch. Any other argument,
        // even a path that does not exist yet, is used as the copy's file name.
        if (!out.isEmpty() && !QFileInfo(out.constFirst()).isDir()) {
            target = out.constFirst();
            summary = backup::writeCopy(database, target);
        } else {
            // Into a folder the copy gets its dated name; in the backup
            // folder it stays until the operator removes it.
            backup::BackupPlace place = placeFor(db);
            if (!out.isEmpty()) {
                // The given folder replaces the one from the settings and is marked as chosen; the
                // other fields read from the settings stay.
                place.folder = out.constFirst();
                place.chosen = true;
            }
            const backup::WrittenCopy written = backup::makeCopy(database, place, backup::CopyKind::Manual,
                                                                 QDateTime::currentDateTime());
            target = written.path;
            summary = written.summary;
        }
        QTextStream(stdout) << QStringLiteral("Резервная копия записана: %1 (тестов: %2).\n")
                                   .arg(shown(target))
                                   .arg(summary.tests);
        return 0;
    } catch (const DatabaseError &e) {
        QTextStream(stderr) << workplace::message(e) << '\n';
        return 1;
    }
}

int restoreCommand(const QStringList &args)
{
    QCommandLineParser parser;
    const DatabaseOption dbOption;
    if (!parse(parser, dbOption, "restore", args, 1, 1))
        return badArguments(parser, QStringLiteral("Использование: promilog-cli restore [--db FILE|URI] BACKUP\n"));
    const QString db = dbOption.text(parser);
    // parse with fewest and most both 1 guarantees exactly one positional argument here.
    const QString copy = parser.positionalArguments().constFirst();
    try {
        Database database(db);
        if (database.location().isServer())
            return serverStoreRefused("pg_restore");
        backup::Restore restore(database, copy, placeFor(db));
        // prepare runs before replace, and restored() and setAside() are read only after both have
        // run.
        restore.prepare(QDateTime::currentDateTime());
        restore.replace();
        QTextStream out(stdout);
        out << QStringLiteral("База данных %1 восстановлена из копии %2 (тестов: %3).\n")
                   .arg(shown(db), shown(copy))
                   .arg(restore.restored().tests);
        // An empty setAside() means no earlier database was kept, and that line is skipped.
        if (!restore.setAside().isEmpty())
            out << QStringLiteral("Прежняя база данных сохранена: %1\n").arg(shown(restore.setAside()));
        return 0;
    } catch (const DatabaseError &e) {
        QTextStream(stderr) << workplace::message(e) << '\n';
        return 1;
    }
}
