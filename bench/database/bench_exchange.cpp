// Export and import of a large database against the same SQL run through
// the plain SQLite C interface, measured in the same run.
//
//   bench_exchange [tests] [imported]     (defaults: 1000000 100000)
//
// Half of the imported rows are already stored; the other half are new.

#include "BenchSupport.h"

#include "database/Database.h"
#include "database/Exchange.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int Runs = 3;
constexpr double Limit = 1.5;

QByteArray sqlText(const QString &text)
{
    return (QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'')).toUtf8();
}

// A new, empty SQLite file, made through the plain interface.
void createPlainFile(const QString &path)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
        != SQLITE_OK) {
        std::fprintf(stderr, "create %s: %s\n", qPrintable(path), sqlite3_errmsg(db));
        std::exit(2);
    }
    bench::execPlain(db, "PRAGMA user_version = 1");
    bench::closePlain(db);
}

// An exchange file as another workplace would send it: `imported` rows taken
// from the database, Counter included, the second half renumbered so that
// they are new here.
void makeImportFile(const QString &database, const QString &file, int imported)
{
    createPlainFile(file);
    sqlite3 *db = bench::openPlain(database);
    const int known = imported / 2;
    const QByteArray sql = "ATTACH DATABASE " + sqlText(file) + " AS incoming;"
        "CREATE TABLE incoming.TestsExport AS SELECT * FROM Tests WHERE 0;"
        "INSERT INTO incoming.TestsExport SELECT * FROM Tests ORDER BY random() LIMIT " + QByteArray::number(imported) + ";"
        "UPDATE incoming.TestsExport SET SerialNo = SerialNo + 100000000 WHERE rowid > " + QByteArray::number(known) + ";"
        "DETACH DATABASE incoming;";
    bench::execPlain(db, sql.constData());
    bench::closePlain(db);
}

// Fastest of a few runs of `work`, each on a fresh copy of the database.
double fastestOnCopy(const QString &source, const QString &copy, const std::function<void()> &work)
{
    double best = 1e300;
    for (int i = 0; i < Runs; ++i) {
        QFile::remove(copy);
        if (!QFile::copy(source, copy)) {
            std::fprintf(stderr, "cannot copy %s\n", qPrintable(source));
            std::exit(2);
        }
        best = std::min(best, bench::fastestMs(1, work));
    }
    return best;
}

const char *const plainAppend =
    "INSERT INTO Tests (DeviceID, SerialNo, DateTime, AlcoholContent, ResultCode, TestMode)"
    " SELECT e.DeviceID, e.SerialNo, e.DateTime, e.AlcoholContent, e.ResultCode, e.TestMode"
    " FROM %1 e LEFT JOIN Tests t ON e.SerialNo = t.SerialNo AND e.DeviceID = t.DeviceID"
    " AND e.DateTime = t.DateTime AND e.AlcoholContent = t.AlcoholContent WHERE t.Counter IS NULL";

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int tests = bench::sizeArgument(argc, argv, 1000000);
    const int imported = argc > 2 && std::atoi(argv[2]) > 0 ? std::atoi(argv[2]) : 100000;
    if (imported > tests) {
        std::fprintf(stderr, "usage: bench_exchange [tests] [imported <= tests]\n");
        return 2;
    }
    QTemporaryDir temp;
    const QString source = temp.filePath(QStringLiteral("source.mdb"));
    const QString work = temp.filePath(QStringLiteral("prom.mdb"));
    const QString exported = temp.filePath(QStringLiteral("export.mdb"));
    const QString incoming = temp.filePath(QStringLiteral("incoming.mdb"));
    bench::makeTestDatabase(source, tests);
    makeImportFile(source, incoming, imported);
    std::printf("%d tests; exchange file of %d, %d of them known\n", tests, imported, imported / 2);

    int exportedRows = 0;
    const double exportOurs = bench::fastestMs(Runs, [&] {
        QFile::remove(exported);
        Database database(source);
        database.open();
        exportedRows = exchange::exportTests(database, FilterState{}, exported).read;
    });
    const double exportPlain = bench::fastestMs(Runs, [&] {
        QFile::remove(exported);
        createPlainFile(exported);
        sqlite3 *db = bench::openPlain(source);
        const QByteArray sql = "ATTACH DATABASE " + sqlText(exported) + " AS target;"
            "CREATE TABLE target.TestsExport AS SELECT * FROM Tests;"
            "DETACH DATABASE target;";
        bench::execPlain(db, sql.constData());
        bench::closePlain(db);
    });

    ExchangeOutcome imports;
    const double importOurs = fastestOnCopy(source, work, [&] {
        Database database(work);
        database.open();
        imports = exchange::importTests(database, incoming);
    });
    // The import's own steps as plain SQL: the scratch table copied from the
    // attached file, the append of the unmatched rows, the drop.
    int plainAdded = 0;
    const double importPlain = fastestOnCopy(source, work, [&] {
        sqlite3 *db = bench::openPlain(work);
        const QByteArray copy = "ATTACH DATABASE " + sqlText(incoming) + " AS incoming;"
            "CREATE TABLE ExportTable AS SELECT * FROM incoming.TestsExport;"
            "DETACH DATABASE incoming;";
        bench::execPlain(db, copy.constData());
        bench::execPlain(db, QString::fromLatin1(plainAppend).arg(QStringLiteral("ExportTable")).toUtf8().constData());
        plainAdded = sqlite3_changes(db);
        bench::execPlain(db, "DROP TABLE ExportTable");
        bench::closePlain(db);
    });
    // For information: the same outcome in one statement straight from the
    // attached file, without the scratch table that the import keeps.
    const double importDirect = fastestOnCopy(source, work, [&] {
        sqlite3 *db = bench::openPlain(work);
        bench::execPlain(db, ("ATTACH DATABASE " + sqlText(incoming) + " AS incoming").constData());
        bench::execPlain(db, QString::fromLatin1(plainAppend).arg(QStringLiteral("incoming.TestsExport")).toUtf8().constData());
        bench::execPlain(db, "DETACH DATABASE incoming");
        bench::closePlain(db);
    });

    std::printf("exported %d rows; imported %d, %d of them new (plain SQL added %d)\n", exportedRows, imports.read,
                imports.added, plainAdded);
    bench::printRatio("export, whole table", exportOurs, "plain SQL", exportPlain, Limit);
    bench::printRatio("import, half of the rows known", importOurs, "plain SQL", importPlain, Limit);
    std::printf("(for information: import without a scratch table, one plain statement: %.2f ms, ratio %.2f)\n",
                importDirect, importOurs / importDirect);
    const bool right = exportedRows == tests && imports.added == imported - imported / 2 && plainAdded == imports.added;
    if (!right)
        std::printf("WRONG RESULT: the counts differ from the generated data\n");
    return right ? 0 : 1;
}
