// Export and import of a large database against the same work done with
// plain SQLite statements through the C API, measured in the same run.
//
//   bench_exchange [tests] [imported]     (defaults: 1000000 100000)
//
// Half of the imported rows are already stored; the other half are new.

#include "database/Database.h"
#include "database/Exchange.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr int Repetitions = 3;
constexpr int Devices = 20;

void check(int code, sqlite3 *db, const char *what)
{
    if (code != SQLITE_OK && code != SQLITE_DONE && code != SQLITE_ROW) {
        std::fprintf(stderr, "%s: %s\n", what, db ? sqlite3_errmsg(db) : sqlite3_errstr(code));
        std::exit(2);
    }
}

class Sqlite {
public:
    explicit Sqlite(const QString &path)
    {
        check(sqlite3_open(QFile::encodeName(path).constData(), &db_), db_, "open");
    }
    ~Sqlite() { sqlite3_close(db_); }
    Sqlite(const Sqlite &) = delete;
    Sqlite &operator=(const Sqlite &) = delete;

    void exec(const QString &sql)
    {
        check(sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, nullptr), db_, qPrintable(sql.left(60)));
    }
    sqlite3 *handle() const { return db_; }

private:
    sqlite3 *db_ = nullptr;
};

QString literal(const QString &text)
{
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
}

// Test i of the generated database: Devices instruments, one test every
// 97 seconds from 2015 on, numbered per instrument.
void bindTest(sqlite3_stmt *insert, int i, bool counter)
{
    static const qint64 start = QDateTime(QDate(2015, 1, 1), QTime(8, 0)).toSecsSinceEpoch();
    const QByteArray device = QByteArray::number(1000 + i % Devices) + "-A391";
    const QByteArray when = QDateTime::fromSecsSinceEpoch(start + qint64(i) * 97).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1();
    const QByteArray alcohol = QByteArray::number((i % 7) * 0.05, 'f', 3);
    int column = 1;
    if (counter)
        sqlite3_bind_int64(insert, column++, i + 1);
    sqlite3_bind_text(insert, column++, device.constData(), int(device.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(insert, column++, i / Devices + 1);
    sqlite3_bind_text(insert, column++, when.constData(), int(when.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, column++, alcohol.constData(), int(alcohol.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(insert, column++, i % 7 == 0 ? 1 : 0);
    sqlite3_bind_text(insert, column++, "Авто", -1, SQLITE_STATIC);
}

void insertTests(Sqlite &db, const char *sql, int first, int count, bool counter)
{
    sqlite3_stmt *insert = nullptr;
    check(sqlite3_prepare_v2(db.handle(), sql, -1, &insert, nullptr), db.handle(), "prepare");
    db.exec(QStringLiteral("BEGIN"));
    for (int i = first; i < first + count; ++i) {
        bindTest(insert, i, counter);
        check(sqlite3_step(insert), db.handle(), "insert");
        sqlite3_reset(insert);
    }
    db.exec(QStringLiteral("COMMIT"));
    sqlite3_finalize(insert);
}

void generateDatabase(const QString &path, int tests)
{
    Database::create(path);
    Sqlite db(path);
    insertTests(db, "INSERT INTO Tests (DeviceID, SerialNo, DateTime, AlcoholContent, ResultCode, TestMode)"
                    " VALUES (?, ?, ?, ?, ?, ?)", 0, tests, false);
}

// An exchange file whose first half is already stored and whose second half
// is new; Counter values as another workplace would have them.
void generateImportFile(const QString &path, int tests, int imported)
{
    Sqlite db(path);
    db.exec(QStringLiteral("CREATE TABLE TestsExport (Counter INT, DeviceID TEXT, SerialNo INT, DateTime TEXT,"
                           " AlcoholContent TEXT, ResultCode INT, TestMode TEXT)"));
    const char *sql = "INSERT INTO TestsExport VALUES (?, ?, ?, ?, ?, ?, ?)";
    const int known = imported / 2;
    insertTests(db, sql, tests - known, known, true);
    insertTests(db, sql, tests, imported - known, true);
}

void copyFile(const QString &from, const QString &to)
{
    QFile::remove(to);
    if (!QFile::copy(from, to)) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(from));
        std::exit(2);
    }
}

// Best of a few runs; `prepare` runs untimed before each.
double bestSeconds(const std::function<void()> &prepare, const std::function<void()> &work)
{
    double best = 1e30;
    for (int i = 0; i < Repetitions; ++i) {
        prepare();
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, timer.nsecsElapsed() / 1e9);
    }
    return best;
}

void report(const char *name, double ours, double baseline)
{
    const double ratio = ours / baseline;
    std::printf("%-34s ours %8.3f s   plain SQLite %8.3f s   ratio %5.2f  %s\n", name, ours, baseline, ratio,
                ratio <= 1.5 ? "ok (<= 1.5)" : "TOO SLOW (> 1.5)");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int tests = argc > 1 ? QByteArray(argv[1]).toInt() : 1000000;
    const int imported = argc > 2 ? QByteArray(argv[2]).toInt() : 100000;
    if (tests <= 0 || imported <= 0 || imported / 2 > tests) {
        std::fprintf(stderr, "usage: bench_exchange [tests] [imported]   (imported/2 <= tests)\n");
        return 2;
    }
    QTemporaryDir temp;
    const QString source = temp.filePath(QStringLiteral("source.mdb"));
    const QString work = temp.filePath(QStringLiteral("prom.mdb"));
    const QString exported = temp.filePath(QStringLiteral("export.mdb"));
    const QString incoming = temp.filePath(QStringLiteral("incoming.mdb"));

    std::printf("generating %d tests and an exchange file of %d (%d known)...\n", tests, imported, imported / 2);
    std::fflush(stdout);
    generateDatabase(source, tests);
    generateImportFile(incoming, tests, imported);

    int exportedRows = 0;
    const double exportOurs = bestSeconds([&] { QFile::remove(exported); }, [&] {
        Database database(source);
        database.open();
        exportedRows = exchange::exportTests(database, FilterState{}, exported).read;
    });
    const double exportPlain = bestSeconds([&] { QFile::remove(exported); }, [&] {
        Sqlite db(source);
        db.exec(QStringLiteral("ATTACH DATABASE %1 AS target").arg(literal(exported)));
        db.exec(QStringLiteral("CREATE TABLE target.TestsExport AS SELECT * FROM Tests"));
        db.exec(QStringLiteral("DETACH DATABASE target"));
    });

    ExchangeOutcome importOutcome;
    const double importOurs = bestSeconds([&] { copyFile(source, work); }, [&] {
        Database database(work);
        database.open();
        importOutcome = exchange::importTests(database, incoming);
    });
    // The baseline runs the import's own steps as plain SQL: the scratch
    // table copied from the attached file, the append, the drop.
    int plainAdded = 0;
    const double importPlain = bestSeconds([&] { copyFile(source, work); }, [&] {
        Sqlite db(work);
        db.exec(QStringLiteral("ATTACH DATABASE %1 AS incoming").arg(literal(incoming)));
        db.exec(QStringLiteral("CREATE TABLE ExportTable AS SELECT * FROM incoming.TestsExport"));
        db.exec(QStringLiteral("DETACH DATABASE incoming"));
        db.exec(QStringLiteral(
            "INSERT INTO Tests (DeviceID, SerialNo, DateTime, AlcoholContent, ResultCode, TestMode)"
            " SELECT e.DeviceID, e.SerialNo, e.DateTime, e.AlcoholContent, e.ResultCode, e.TestMode"
            " FROM ExportTable e LEFT JOIN Tests t ON e.SerialNo = t.SerialNo AND e.DeviceID = t.DeviceID"
            " AND e.DateTime = t.DateTime AND e.AlcoholContent = t.AlcoholContent WHERE t.Counter IS NULL"));
        plainAdded = sqlite3_changes(db.handle());
        db.exec(QStringLiteral("DROP TABLE ExportTable"));
    });
    // For information: the same outcome in one statement straight from the
    // attached file, without a scratch table.
    const double importDirect = bestSeconds([&] { copyFile(source, work); }, [&] {
        Sqlite db(work);
        db.exec(QStringLiteral("ATTACH DATABASE %1 AS incoming").arg(literal(incoming)));
        db.exec(QStringLiteral(
            "INSERT INTO Tests (DeviceID, SerialNo, DateTime, AlcoholContent, ResultCode, TestMode)"
            " SELECT e.DeviceID, e.SerialNo, e.DateTime, e.AlcoholContent, e.ResultCode, e.TestMode"
            " FROM incoming.TestsExport e LEFT JOIN Tests t ON e.SerialNo = t.SerialNo AND e.DeviceID = t.DeviceID"
            " AND e.DateTime = t.DateTime AND e.AlcoholContent = t.AlcoholContent WHERE t.Counter IS NULL"));
        db.exec(QStringLiteral("DETACH DATABASE incoming"));
    });

    std::printf("exported %d rows; imported: %s (plain SQLite added %d)\n", exportedRows,
                qPrintable(importOutcome.text), plainAdded);
    report("export, whole table", exportOurs, exportPlain);
    report("import, half of the rows known", importOurs, importPlain);
    std::printf("(information: the import as one statement without a scratch table takes %.3f s,"
                " ratio %.2f)\n", importDirect, importOurs / importDirect);
    const bool ok = exportedRows == tests && importOutcome.added == imported - imported / 2 && plainAdded == importOutcome.added;
    if (!ok)
        std::printf("WRONG RESULT: counts differ from what was generated\n");
    return ok ? 0 : 1;
}
