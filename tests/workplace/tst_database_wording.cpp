/*
 * Checks the exact texts the operator sees for each database error kind, backup copy fault, query
 * text fault and exchange outcome, as produced by workplace::message and workplace::copyReason. A
 * DatabaseError carries a kind and a set of facts: path, name, detail and, for copies and queries,
 * a fault and two counts. Each kind takes only the facts it needs and builds one fixed Russian
 * sentence from them. Rows compare whole sentences, so a change in wording, punctuation or which
 * fact is used fails the row that shows it. Copy faults are checked inside three different
 * sentences to show that every reason fits each of them.
 */
#include "workplace/DatabaseWording.h"

#include "TestSupport.h"

using Kind = DatabaseError::Kind;
using Fault = DatabaseError::QueryFault;
using CopyFault = DatabaseError::CopyFault;
using Status = ExchangeOutcome::Status;
// Registered so the enums can serve as QTest data columns.
Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(CopyFault)
Q_DECLARE_METATYPE(Status)

// The operator has read these texts for years; a kind must keep its words.
class TestDatabaseWording : public QObject {
    Q_OBJECT
private slots:
    void databaseErrors_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("expected");
        // Two paths reused across many rows: one database file and one file to import from.
        const QString db = QStringLiteral("/srv/promilog/prom.mdb");
        const QString file = QStringLiteral("/home/op/export.mdb");
        // Every failure to open a local database starts with this prefix and ends with its own
        // reason.
        const QString opening = QStringLiteral("Не удалось открыть базу данных /srv/promilog/prom.mdb: ");
        // Import refusals share this prefix, built around the named file's path.
        const QString unfit = QStringLiteral("Файл /home/op/export.mdb не подходит для импорта: ");
        // Keeps each row to one call with the five columns in a fixed order.
        const auto row = [](const char *tag, Kind kind, const QString &path, const QString &name, const QString &detail,
                            const QString &expected) {
            QTest::newRow(tag) << kind << path << name << detail << expected;
        };
        // StatementFailed shows the engine's detail after a colon, while NotOpen and ListNotOpen
        // are fixed sentences that use no facts.
        row("statement failed", Kind::StatementFailed, {}, {}, QStringLiteral("disk I/O error"),
            QStringLiteral("Ошибка базы данных: disk I/O error"));
        row("not open", Kind::NotOpen, {}, {}, {}, QStringLiteral("База данных не открыта"));
        row("list not open", Kind::ListNotOpen, {}, {}, {}, QStringLiteral("Список не открыт"));
        // From here the local file kinds put path into the sentence; the open failures differ only
        // in the reason after the shared prefix.
        row("read-only", Kind::ReadOnly, db, {}, {},
            QStringLiteral("База данных /srv/promilog/prom.mdb открыта только для чтения"));
        row("file missing", Kind::FileMissing, db, {}, {}, opening + QStringLiteral("файл не найден"));
        row("not a file", Kind::NotAFile, db, {}, {}, opening + QStringLiteral("это не файл"));
        row("no permission", Kind::NoPermission, db, {}, {}, opening + QStringLiteral("нет прав на чтение и запись файла"));
        row("not a database", Kind::NotADatabase, db, {}, {}, opening + QStringLiteral("файл не является базой данных"));
        row("held by another program", Kind::HeldByOther, db, {}, {},
            opening + QStringLiteral("база данных занята другой программой"));
        // Unrecognised and Damaged give a reason of their own and put the engine's detail in
        // parentheses, whereas OpenFailed shows the detail alone after the prefix.
        row("unrecognised", Kind::Unrecognised, db, {}, QStringLiteral("file is not a database"),
            opening + QStringLiteral("файл повреждён или не является базой данных (file is not a database)"));
        row("no table Tests", Kind::NoTestsTable, db, {}, {},
            opening + QStringLiteral("в файле нет таблицы Tests с нужными полями"));
        row("damaged", Kind::Damaged, db, {}, QStringLiteral("database disk image is malformed"),
            opening + QStringLiteral("файл повреждён (database disk image is malformed)"));
        row("refused by the engine", Kind::OpenFailed, db, {}, QStringLiteral("unable to open database file"),
            opening + QStringLiteral("unable to open database file"));
        // Server kinds take the server from name, while BadServerAddress takes the unparsable text
        // from path.
        const QString uri = QStringLiteral("postgresql://[::1/promilog");
        const QString server = QStringLiteral("db.example/promilog");
        // With a detail, a bad address shows the parser's message after a colon.
        row("server address unreadable", Kind::BadServerAddress, uri, {},
            QStringLiteral("missing \"]\" in IPv6 host address in URI"),
            QStringLiteral("Неверный адрес сервера базы данных postgresql://[::1/promilog: "
                           "missing \"]\" in IPv6 host address in URI"));
        // Without a detail, a bad address is reported with fixed words about lacking memory in
        // place of the parser's message.
        row("server address, no memory", Kind::BadServerAddress, uri, {}, {},
            QStringLiteral("Неверный адрес сервера базы данных postgresql://[::1/promilog: нет памяти"));
        // The missing password text names the PGPASSWORD variable and the ~/.pgpass file, where a
        // PostgreSQL client looks for a password.
        row("server password missing", Kind::ServerPasswordMissing, {}, server, {},
            QStringLiteral("Сервер базы данных db.example/promilog требует пароль, а он не задан "
                           "(PGPASSWORD или ~/.pgpass)"));
        row("server login refused", Kind::ServerLoginRefused, {}, server, {},
            QStringLiteral("Сервер базы данных db.example/promilog не принял вход: неверное имя пользователя или пароль"));
        // Unreachable, create-failed and connection-lost append the server's detail after a colon;
        // the other server kinds are fixed sentences around the name.
        row("server unreachable", Kind::ServerUnreachable, {}, server, QStringLiteral("Connection refused"),
            QStringLiteral("Не удалось подключиться к серверу базы данных db.example/promilog: Connection refused"));
        row("server lacks Tests", Kind::ServerLacksTests, {}, server, {},
            QStringLiteral("Не удалось открыть базу данных db.example/promilog: на сервере нет таблицы Tests с нужными полями"));
        row("server holds Tests", Kind::ServerHasTests, {}, server, {},
            QStringLiteral("В базе данных db.example/promilog уже есть таблица Tests"));
        row("server create failed", Kind::ServerCreateFailed, {}, server, QStringLiteral("permission denied for schema public"),
            QStringLiteral("Не удалось создать базу данных db.example/promilog: permission denied for schema public"));
        row("server connection lost", Kind::ServerConnectionLost, {}, server, QStringLiteral("server closed the connection"),
            QStringLiteral("Связь с сервером базы данных db.example/promilog потеряна: server closed the connection"));
        row("server read-only", Kind::ServerReadOnly, {}, server, {},
            QStringLiteral("База данных db.example/promilog открыта только для чтения"));
        // AlreadyExists and CreateFailed both use path; only CreateFailed adds the detail.
        row("already exists", Kind::AlreadyExists, db, {}, {},
            QStringLiteral("Файл /srv/promilog/prom.mdb уже существует"));
        row("not created", Kind::CreateFailed, db, {}, QStringLiteral("Permission denied"),
            QStringLiteral("Не удалось создать базу данных /srv/promilog/prom.mdb: Permission denied"));
        const QString folder = QStringLiteral("/srv/promilog/backups");
        // The backup and folder kinds name the folder held in path.
        row("backup folder missing", Kind::BackupFolderMissing, folder, {}, {},
            QStringLiteral("Папка резервных копий /srv/promilog/backups не найдена"));
        row("backup folder not writable", Kind::BackupFolderUnwritable, folder, {}, {},
            QStringLiteral("В папку резервных копий /srv/promilog/backups нельзя записать"));
        row("database folder not created", Kind::DatabaseFolderUncreated, QStringLiteral("/home/op/.local/share/promilog"),
            {}, {}, QStringLiteral("Не удалось создать папку /home/op/.local/share/promilog для базы данных"));
        row("named file missing", Kind::NamedFileMissing, file, {}, {},
            QStringLiteral("Файл /home/op/export.mdb не найден"));
        row("named file not opened", Kind::NamedFileUnopened, file, {}, QStringLiteral("unable to open database"),
            QStringLiteral("Не удалось открыть файл /home/op/export.mdb: unable to open database"));
        // UnknownFileFormat uses no facts at all, even though a path is given.
        row("unknown file format", Kind::UnknownFileFormat, file, {}, {}, QStringLiteral("Файл не является базой данных"));
        // ImportUnfit appends the raw detail after the shared import prefix; the TestsExport table
        // kinds give fixed reasons.
        row("exchange file refused", Kind::ImportUnfit, file, {}, QStringLiteral("file is not a database"),
            unfit + QStringLiteral("file is not a database"));
        row("no table TestsExport", Kind::NoExportTable, file, {}, {}, unfit + QStringLiteral("нет таблицы TestsExport"));
        row("TestsExport a view", Kind::ExportNotATable, file, {}, {},
            unfit + QStringLiteral("TestsExport не является таблицей"));
        // The same missing column is worded two ways: with the import prefix for an exchange file,
        // and as a plain sentence for AccessColumnMissing.
        row("exchange column missing", Kind::ExportColumnMissing, file, QStringLiteral("Result"), {},
            unfit + QStringLiteral("в таблице TestsExport нет поля Result"));
        row("Access column missing", Kind::AccessColumnMissing, file, QStringLiteral("Result"), {},
            QStringLiteral("В таблице TestsExport нет поля Result"));
        row("Access column unfit", Kind::AccessColumnUnfit, file, QStringLiteral("DateTime"), {},
            QStringLiteral("Поле DateTime таблицы TestsExport не подходит к таблице Tests"));
        // The Access kinds put the path in double quotes, unlike the other file kinds, and
        // AccessNoTable takes the table name from name.
        row("Access file unreadable", Kind::AccessUnreadable, file, {}, {},
            QStringLiteral("Не удаётся прочитать файл Access \"/home/op/export.mdb\""));
        row("Access table missing", Kind::AccessNoTable, file, QStringLiteral("TestsExport"), {},
            QStringLiteral("В файле \"/home/op/export.mdb\" нет таблицы TestsExport"));
    }

    void databaseErrors()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, path);
        QFETCH(QString, name);
        QFETCH(QString, detail);
        QFETCH(QString, expected);
        // Designated initializers must follow the declared order of the facts' members; any member
        // left out keeps its default.
        QCOMPARE(workplace::message(DatabaseError(kind, {.path = path, .name = name, .detail = detail})), expected);
    }

    // Each reason is tried in all three sentences about copies: a reason
    // left out of one of them would end that message with nothing.
    void copyFaults_data()
    {
        QTest::addColumn<CopyFault>("fault");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<qint64>("found");
        QTest::addColumn<qint64>("expected");
        QTest::addColumn<QString>("reason");
        const auto row = [](const char *tag, CopyFault fault, const QString &name, const QString &detail, qint64 found,
                            qint64 expected, const QString &reason) {
            QTest::newRow(tag) << fault << name << detail << found << expected << reason;
        };
        // Missing, Empty, NotSqlite, Newer, NoTestsTable, IsTheDatabase, DiskFull, NotWritable,
        // HeldByOther and NotPrepared give fixed reasons. Unreadable, Unopened, Unrecognised and
        // Damaged put the detail in parentheses.
        row("missing", CopyFault::Missing, {}, {}, 0, 0, QStringLiteral("файл не найден"));
        row("unreadable", CopyFault::Unreadable, {}, QStringLiteral("Permission denied"), 0, 0,
            QStringLiteral("файл не читается (Permission denied)"));
        row("empty", CopyFault::Empty, {}, {}, 0, 0, QStringLiteral("файл пуст"));
        row("not SQLite", CopyFault::NotSqlite, {}, {}, 0, 0,
            QStringLiteral("файл не является базой данных или зашифрован"));
        // Truncated prints the bytes found, then the bytes expected. Since 5368709120 exceeds
        // 2^32, the count must stay 64-bit all the way into the text.
        row("cut short", CopyFault::Truncated, {}, {}, 8192, 5368709120, QStringLiteral("файл обрезан: 8192 байт из 5368709120"));
        row("not opened", CopyFault::Unopened, {}, QStringLiteral("unable to open database file"), 0, 0,
            QStringLiteral("файл не открывается (unable to open database file)"));
        row("unrecognised", CopyFault::Unrecognised, {}, QStringLiteral("file is not a database"), 0, 0,
            QStringLiteral("файл повреждён или не является базой данных (file is not a database)"));
        row("newer", CopyFault::Newer, {}, {}, 0, 0, QStringLiteral("копия сделана более новой версией программы"));
        row("damaged", CopyFault::Damaged, {}, QStringLiteral("row 3 missing from index TestsDateTime"), 0, 0,
            QStringLiteral("файл повреждён (row 3 missing from index TestsDateTime)"));
        row("no table Tests", CopyFault::NoTestsTable, {}, {}, 0, 0,
            QStringLiteral("в файле нет таблицы Tests с нужными полями"));
        row("the database itself", CopyFault::IsTheDatabase, {}, {}, 0, 0, QStringLiteral("это сама база данных"));
        // FolderMissing and NotSetAside take their location from name, because path holds the copy
        // itself in every row.
        row("folder missing", CopyFault::FolderMissing, QStringLiteral("/media/usb"), {}, 0, 0,
            QStringLiteral("папка /media/usb не найдена"));
        row("disk full", CopyFault::DiskFull, {}, {}, 0, 0, QStringLiteral("на диске нет места"));
        row("not writable", CopyFault::NotWritable, {}, {}, 0, 0, QStringLiteral("файл нельзя создать или записать"));
        // Refused shows the detail alone, with no words of its own.
        row("refused", CopyFault::Refused, {}, QStringLiteral("Invalid cross-device link"), 0, 0,
            QStringLiteral("Invalid cross-device link"));
        // CountMismatch prints the number of tests found in the copy first, then the number
        // expected: 11 instead of 12.
        row("count differs", CopyFault::CountMismatch, {}, {}, 11, 12, QStringLiteral("в копии 11 тестов вместо 12"));
        row("held by another program", CopyFault::HeldByOther, {}, {}, 0, 0,
            QStringLiteral("база данных занята другой программой"));
        row("not set aside", CopyFault::NotSetAside, QStringLiteral("/srv/promilog/backups/prom-damaged.mdb"), {}, 0, 0,
            QStringLiteral("не удалось сохранить прежнюю базу данных в /srv/promilog/backups/prom-damaged.mdb"));
        row("not prepared", CopyFault::NotPrepared, {}, {}, 0, 0, QStringLiteral("копия не подготовлена"));
    }

    void copyFaults()
    {
        QFETCH(CopyFault, fault);
        QFETCH(QString, name);
        QFETCH(QString, detail);
        QFETCH(qint64, found);
        QFETCH(qint64, expected);
        QFETCH(QString, reason);
        // Every row uses the same copy path; only the row's own fields vary.
        const DatabaseError::Facts facts{.path = QStringLiteral("/srv/promilog/backups/prom-2016-05-17.mdb"),
                                         .name = name,
                                         .detail = detail,
                                         .copyFault = fault,
                                         .found = found,
                                         .expected = expected};
        // The bare reason is checked first, and then each of the three sentences must end with
        // exactly that reason.
        QCOMPARE(workplace::copyReason(facts), reason);
        QCOMPARE(workplace::message(DatabaseError(Kind::CopyNotWritten, facts)),
                 QStringLiteral("Резервная копия /srv/promilog/backups/prom-2016-05-17.mdb не записана: ") + reason);
        // A failed check reuses the not-written opening and inserts a clause of its own before the
        // reason.
        QCOMPARE(workplace::message(DatabaseError(Kind::CopyFailedCheck, facts)),
                 QStringLiteral("Резервная копия /srv/promilog/backups/prom-2016-05-17.mdb не записана: "
                                "копия не прошла проверку: ")
                     + reason);
        // A refused restore has its own opening around the same path and reason.
        QCOMPARE(workplace::message(DatabaseError(Kind::RestoreRefused, facts)),
                 QStringLiteral("Восстановление из копии /srv/promilog/backups/prom-2016-05-17.mdb невозможно: ") + reason);
    }

    void queryFaults_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        // Most query faults give fixed reasons. NestedTooDeep and EmptyArgument append the
        // function name, and FileOnServer quotes the file after IN. BadDate puts the text between
        // # signs, and BadCharacter sets the character in guillemets.
        QTest::newRow("parenthesis") << Fault::UnclosedParenthesis << QString() << QStringLiteral("не закрыта скобка");
        QTest::newRow("nested") << Fault::NestedTooDeep << QStringLiteral("DateValue")
                                << QStringLiteral("слишком глубоко вложены функции DateValue");
        QTest::newRow("empty argument") << Fault::EmptyArgument << QStringLiteral("TimeValue")
                                        << QStringLiteral("пустой аргумент TimeValue");
        QTest::newRow("two statements") << Fault::SeveralStatements << QString()
                                        << QStringLiteral("больше одного оператора");
        QTest::newRow("empty") << Fault::EmptyStatement << QString() << QStringLiteral("пустой запрос");
        QTest::newRow("no SELECT") << Fault::SelectExpected << QString() << QStringLiteral("ожидался SELECT");
        QTest::newRow("no table after FROM") << Fault::TableExpectedAfterFrom << QString()
                                             << QStringLiteral("ожидалось имя таблицы после FROM");
        QTest::newRow("INTO in a list") << Fault::IntoInList << QString() << QStringLiteral("INTO в запросе списка");
        QTest::newRow("IN in a list") << Fault::InInList << QString() << QStringLiteral("IN в запросе списка");
        QTest::newRow("TOP without a number") << Fault::TopNotInteger << QString()
                                              << QStringLiteral("после TOP ожидалось целое число");
        QTest::newRow("TOP PERCENT") << Fault::TopPercent << QString()
                                     << QStringLiteral("TOP ... PERCENT не поддерживается");
        QTest::newRow("no table after INTO") << Fault::TableExpectedAfterInto << QString()
                                             << QStringLiteral("ожидалось имя таблицы после INTO");
        QTest::newRow("no file after IN") << Fault::FileExpectedAfterIn << QString()
                                          << QStringLiteral("пустое имя файла после IN");
        QTest::newRow("INTO on a server") << Fault::IntoOnServer << QString()
                                          << QStringLiteral("SELECT ... INTO: в базе на сервере таблиц не создают");
        QTest::newRow("file on a server") << Fault::FileOnServer << QStringLiteral("export.mdb")
                                          << QStringLiteral("IN 'export.mdb': база на сервере не читает и не пишет файлов");
        QTest::newRow("bad date") << Fault::BadDate << QStringLiteral("02/30/2016")
                                  << QStringLiteral("неверная дата #02/30/2016#");
        QTest::newRow("open string") << Fault::UnclosedString << QString()
                                     << QStringLiteral("не закрыта строка в кавычках");
        QTest::newRow("open date") << Fault::UnclosedDate << QString() << QStringLiteral("не закрыта дата в знаках #");
        QTest::newRow("open bracket") << Fault::UnclosedBracket << QString()
                                      << QStringLiteral("не закрыто имя в скобках []");
        QTest::newRow("stray character") << Fault::BadCharacter << QStringLiteral("?")
                                         << QStringLiteral("недопустимый символ «?»");
    }

    void queryFaults()
    {
        QFETCH(Fault, fault);
        QFETCH(QString, name);
        QFETCH(QString, reason);
        // Only name and fault are set; every query fault shares one prefix.
        QCOMPARE(workplace::message(DatabaseError(Kind::QueryText, {.name = name, .fault = fault})),
                 QStringLiteral("Ошибка в тексте запроса: ") + reason);
    }

    void exchangeOutcomes_data()
    {
        QTest::addColumn<Status>("status");
        QTest::addColumn<int>("read");
        QTest::addColumn<int>("added");
        QTest::addColumn<QString>("expected");
        // Export wording uses only read, and import wording uses both read and added; the two
        // failure statuses give fixed sentences that use neither count.
        QTest::newRow("exported") << Status::Exported << 12 << 0 << QStringLiteral("Экспортировано 12 записей.");
        QTest::newRow("imported") << Status::Imported << 12 << 5
                                  << QStringLiteral("Импортировано 12 записей. Из них новых 5.");
        QTest::newRow("file not made") << Status::CannotCreate << 0 << 0
                                       << QStringLiteral("Невозможно создать базу данных!");
        QTest::newRow("import failed") << Status::ImportFailed << 0 << 0 << QStringLiteral("Ошибка импорта данных!");
    }

    void exchangeOutcomes()
    {
        QFETCH(Status, status);
        QFETCH(int, read);
        QFETCH(int, added);
        QFETCH(QString, expected);
        // Members that are not set keep their defaults, so failure stays empty in these rows.
        ExchangeOutcome outcome;
        outcome.status = status;
        outcome.read = read;
        outcome.added = added;
        QCOMPARE(workplace::message(outcome), expected);
    }

    void failedExportSaysWhatTheDatabaseSaid()
    {
        ExchangeOutcome outcome;
        outcome.status = Status::ExportFailed;
        // A failed export gives the failure's own wording, the same sentence the StatementFailed
        // row expects, with nothing about the export added.
        outcome.failure = DatabaseError(Kind::StatementFailed, {.detail = QStringLiteral("database or disk is full")});
        QCOMPARE(workplace::message(outcome), QStringLiteral("Ошибка базы данных: database or disk is full"));
    }
};

PROMILOG_TEST_MAIN(TestDatabaseWording)
#include "tst_database_wording.moc"
