// Storing downloaded tests into a large database, against inserting the same
// rows through the SQLite C interface with one commit per row and the same
// durability settings, measured in the same run.
//
//   bench_store [tests] [downloaded]      (defaults 1000000 3000)

#include "BenchSupport.h"

#include "database/Database.h"
#include "database/ListQuery.h"
#include "database/ListStatement.h"
#include "database/ScratchQuery.h"
#include "database/TestRowColumns.h"
#include "database/TestStore.h"

#include <QCoreApplication>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>

namespace {

const QString device = QStringLiteral("99999-A391");

QList<TestRow> download(int count)
{
    QList<TestRow> rows;
    const QDateTime start(QDate(2020, 1, 2), QTime(8, 0));
    for (int i = 0; i < count; ++i) {
        TestRow row;
        row.serialNo = i + 1;
        row.dateTime = start.addSecs(qint64(i) * 97);
        row.alcoholContent = QString::number((i % 500) / 1000.0, 'f', 3);
        row.resultCode = i % 8 - 1;
        row.testMode = QStringLiteral("Авто");
        rows << row;
    }
    return rows;
}

// The baseline: the program's connection settings (exclusive locking,
// SQLite's default journal and synchronous settings), every row its own
// transaction, no duplicate test.
class PlainInserter {
public:
    explicit PlainInserter(const QString &path)
        : db_(bench::openPlain(path))
    {
        bench::execPlain(db_, "PRAGMA locking_mode=EXCLUSIVE");
        sqlite3_prepare_v2(db_,
                           "INSERT INTO Tests (DeviceID, SerialNo, DateTime, AlcoholContent, ResultCode, TestMode)"
                           " VALUES (?, ?, ?, ?, ?, ?)",
                           -1, &insert_, nullptr);
    }
    ~PlainInserter()
    {
        sqlite3_finalize(insert_);
        bench::closePlain(db_);
    }

    void insert(const QList<TestRow> &rows)
    {
        const QByteArray id = device.toUtf8();
        for (const TestRow &row : rows) {
            const QByteArray when = testcolumns::dateTimeText(row.dateTime).toUtf8();
            const QByteArray alcohol = row.alcoholContent.toUtf8();
            const QByteArray mode = row.testMode.toUtf8();
            sqlite3_bind_text(insert_, 1, id.constData(), -1, SQLITE_STATIC);
            sqlite3_bind_int(insert_, 2, row.serialNo);
            sqlite3_bind_text(insert_, 3, when.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert_, 4, alcohol.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(insert_, 5, row.resultCode);
            sqlite3_bind_text(insert_, 6, mode.constData(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(insert_) != SQLITE_DONE) {
                std::fprintf(stderr, "insert: %s\n", sqlite3_errmsg(db_));
                std::exit(2);
            }
            sqlite3_reset(insert_);
        }
    }

private:
    sqlite3 *db_ = nullptr;
    sqlite3_stmt *insert_ = nullptr;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int tests = bench::sizeArgument(argc, argv, 1000000);
    const int downloaded = argc > 2 && std::atoi(argv[2]) > 0 ? std::atoi(argv[2]) : 3000;
    QTemporaryDir dir;
    const QString ownPath = dir.filePath(QStringLiteral("prom.mdb"));
    const QString basePath = dir.filePath(QStringLiteral("baseline.mdb"));
    bench::makeTestDatabase(ownPath, tests);
    bench::makeTestDatabase(basePath, tests);
    const QList<TestRow> rows = download(downloaded);

    PlainInserter plain(basePath);
    Database db(ownPath);
    db.open();
    // As in the main window: a week's list open, its views held back.
    FilterState filter;
    filter.dateFilterOn = true;
    filter.from = QDate(2019, 12, 27);
    filter.to = QDate(2020, 1, 2);
    ListQuery list(db);
    list.setStatement(listStatement(filter));
    list.open();
    list.disableControls();
    ScratchQuery scratch(db);
    // Both write to the same disk: taking turns in small chunks lets them
    // share its ups and downs instead of one of them getting all the luck.
    constexpr int chunk = 100;
    teststore::Counts first;
    teststore::Counts second;
    double baseline = 0;
    double firstMs = 0;
    for (int from = 0; from < rows.size(); from += chunk) {
        const QList<TestRow> part = rows.mid(from, chunk);
        const auto measureOwn = [&] {
            firstMs += bench::fastestMs(1, [&] {
                const teststore::Counts c = teststore::store(list, scratch, device, part);
                first.loaded += c.loaded;
                first.added += c.added;
            });
        };
        const auto measurePlain = [&] { baseline += bench::fastestMs(1, [&] { plain.insert(part); }); };
        if ((from / chunk) % 2 == 0) {
            measurePlain();
            measureOwn();
        } else {
            measureOwn();
            measurePlain();
        }
    }
    const double againMs = bench::fastestMs(1, [&] { second = teststore::store(list, scratch, device, rows); });
    list.enableControls();
    const int inFile = scratch.open(QStringLiteral("SELECT Count(*) FROM Tests"))[0].value(0).toInt();

    std::printf("\n%d tests in the database, %d downloaded\n", tests, downloaded);
    bench::printRatio("store new tests (test + append per row)", firstMs, "baseline", baseline, 1.5);
    bench::printRatio("store the same tests again (all known)", againMs, "first store", firstMs, 0.5);
    std::printf("  per test: new %.3f ms, known %.3f ms, baseline insert %.3f ms\n", firstMs / downloaded,
                againMs / downloaded, baseline / downloaded);
    const bool exact = first.added == downloaded && second.added == 0 && inFile == tests + downloaded;
    std::printf("counts: added %d then %d, %d rows in the file (expected %d): %s\n", first.added, second.added, inFile,
                tests + downloaded, exact ? "exact" : "WRONG");
    return exact ? 0 : 1;
}
