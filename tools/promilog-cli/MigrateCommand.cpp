/*
 * Implements migrate: copies every test from FROM to TO, skipping those already in TO. A missing
 * TO file is created first and removed again if the migration fails. --help or -h alone prints the
 * usage and help; otherwise exactly two arguments not starting with '-' are needed. A server TO
 * without its table is refused with a hint to run create-db. Progress lines go to stderr only when
 * stderr is a terminal, and the counts go to stdout.
 */
#include "Commands.h"

#include "database/Database.h"
#include "database/DatabaseError.h"
#include "database/Migration.h"
#include "database/StoreLocation.h"
#include "workplace/DatabaseWording.h"

#include <QFileInfo>
#include <QTextStream>

#include <cstdio>
#include <optional>

#include <unistd.h>

namespace {

const char *const usage = "Использование: promilog-cli migrate FROM TO\n";
const char *const help
    = "Переносит все тесты из FROM в TO, пропуская уже имеющиеся в TO (как импорт);\n"
      "повторный запуск ничего не добавляет.\n"
      "  FROM  файл базы данных, адрес сервера postgresql://..., файл обмена (таблица TestsExport)\n"
      "        или файл Access (.mdb) прежнего рабочего места с таблицей Tests\n"
      "  TO    файл базы данных (создаётся, если его нет) или адрес сервера postgresql://...\n"
      "        (таблицу Tests на сервере создаёт promilog-cli create-db)\n";

bool sameFile(const StoreLocation &a, const StoreLocation &b)
{
    // A server on either side is never treated as the same file.
    if (a.isServer() || b.isServer())
        return false;
    const QString canonical = QFileInfo(a.path()).canonicalFilePath();
    // canonicalFilePath is empty for a file that does not exist, so a missing TO never matches.
    // Symlinks are resolved, so a link to FROM counts as the same file.
    return !canonical.isEmpty() && canonical == QFileInfo(b.path()).canonicalFilePath();
}

} // namespace

int migrateCommand(const QStringList &args)
{
    QTextStream err(stderr);
    if (args.size() == 1 && (args[0] == QLatin1String("--help") || args[0] == QLatin1String("-h"))) {
        QTextStream(stdout) << usage << help;
        return 0;
    }
    // An argument starting with '-' is refused rather than taken as a path.
    if (args.size() != 2 || args[0].startsWith(QLatin1Char('-')) || args[1].startsWith(QLatin1Char('-'))) {
        err << usage;
        return 1;
    }
    // Set only when this run created TO, so the cleanup removes only a file made here.
    std::optional<QString> created;
    try {
        const StoreLocation from(args[0]);
        const StoreLocation to(args[1]);
        if (sameFile(from, to)) {
            err << "FROM и TO — одна и та же база данных\n";
            return 1;
        }
        // A file to move into is made as create-db makes it; a server's
        // database is shared with others and gets its table from create-db
        // on purpose, not from a mistyped address.
        if (!to.isServer() && !QFileInfo::exists(to.path())) {
            Database::create(to);
            created = to.path();
        }
        Database target(to);
        try {
            target.open();
        } catch (const DatabaseError &e) {
            // Other open errors go on to the outer catch.
            if (e.kind() != DatabaseError::Kind::ServerLacksTests)
                throw;
            err << workplace::message(e) << '\n'
                << "Создайте её командой: promilog-cli create-db " << args[1] << '\n';
            return 1;
        }
        // Progress for a person watching; a script reads only the result.
        const bool watched = isatty(fileno(stderr));
        const TransferCounts counts = migration::migrate(from, target, [&](qint64 read) {
            if (watched)
                err << "Прочитано " << read << " записей…\n" << Qt::flush;
        });
        QTextStream(stdout) << "Перенесено " << counts.read << " записей. Из них новых " << counts.added << ".\n";
        return 0;
    } catch (const DatabaseError &e) {
        // Removes the file created above, so a failed migration leaves no new, partly filled TO
        // behind.
        if (created)
            QFile::remove(*created);
        err << workplace::message(e) << '\n';
        return 1;
    }
}
