/*
 * Turns the database layer's errors and the outcome of an exchange into Russian messages for the
 * operator. message(DatabaseError) picks the sentence frame from the error's kind. For grouped
 * kinds it asks a helper for the closing reason: openingReason for files that would not open,
 * unfitReason for exchange files, queryFault for faulty query text, and copyReason for backups and
 * restores. Local paths are shown with the platform's native separators, while server databases
 * are named through error.name() as given. The helpers return an empty string for any case they do
 * not word.
 */
#include "workplace/DatabaseWording.h"

#include <QDir>

namespace workplace {

namespace {

using Kind = DatabaseError::Kind;
using Fault = DatabaseError::QueryFault;

// Converts forward slashes for display, e.g. C:/data/base.db shows as C:\data\base.db on Windows;
// on other systems the path is unchanged.
QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Gives the clause that follows "Ошибка в тексте запроса:". Faults tied to one item put
// error.name() into the text; that item is a function name, an argument, a file name, a date text
// or a character. Fault::None and any value not listed give an empty clause.
QString queryFault(const DatabaseError &error)
{
    switch (error.fault()) {
    case Fault::UnclosedParenthesis:
        return QStringLiteral("не закрыта скобка");
    case Fault::NestedTooDeep:
        return QStringLiteral("слишком глубоко вложены функции %1").arg(error.name());
    case Fault::EmptyArgument:
        return QStringLiteral("пустой аргумент %1").arg(error.name());
    case Fault::SeveralStatements:
        return QStringLiteral("больше одного оператора");
    case Fault::EmptyStatement:
        return QStringLiteral("пустой запрос");
    case Fault::SelectExpected:
        return QStringLiteral("ожидался SELECT");
    case Fault::TableExpectedAfterFrom:
        return QStringLiteral("ожидалось имя таблицы после FROM");
    case Fault::IntoInList:
        return QStringLiteral("INTO в запросе списка");
    case Fault::InInList:
        return QStringLiteral("IN в запросе списка");
    case Fault::TopNotInteger:
        return QStringLiteral("после TOP ожидалось целое число");
    case Fault::TopPercent:
        return QStringLiteral("TOP ... PERCENT не поддерживается");
    case Fault::TableExpectedAfterInto:
        return QStringLiteral("ожидалось имя таблицы после INTO");
    case Fault::FileExpectedAfterIn:
        return QStringLiteral("пустое имя файла после IN");
    case Fault::IntoOnServer:
        return QStringLiteral("SELECT ... INTO: в базе на сервере таблиц не создают");
    case Fault::FileOnServer:
        // The name is the file given after IN, shown in quotes as written, without separator
        // conversion.
        return QStringLiteral("IN '%1': база на сервере не читает и не пишет файлов").arg(error.name());
    case Fault::BadDate:
        return QStringLiteral("неверная дата #%1#").arg(error.name());
    case Fault::UnclosedString:
        return QStringLiteral("не закрыта строка в кавычках");
    case Fault::UnclosedDate:
        return QStringLiteral("не закрыта дата в знаках #");
    case Fault::UnclosedBracket:
        return QStringLiteral("не закрыто имя в скобках []");
    case Fault::BadCharacter:
        return QStringLiteral("недопустимый символ «%1»").arg(error.name());
    case Fault::None:
        break;
    }
    return {};
}

// Why the database file could not be opened.
QString openingReason(const DatabaseError &error)
{
    // Only the opening kinds grouped in message() are meant to reach here; any other kind falls to
    // default and gives an empty reason. Unrecognised and Damaged append the layer's detail in
    // parentheses, and OpenFailed uses that detail alone as the whole reason.
    switch (error.kind()) {
    case Kind::FileMissing:
        return QStringLiteral("файл не найден");
    case Kind::NotAFile:
        return QStringLiteral("это не файл");
    case Kind::NoPermission:
        return QStringLiteral("нет прав на чтение и запись файла");
    case Kind::NotADatabase:
        return QStringLiteral("файл не является базой данных");
    case Kind::HeldByOther:
        return QStringLiteral("база данных занята другой программой");
    case Kind::Unrecognised:
        return QStringLiteral("файл повреждён или не является базой данных (%1)").arg(error.detail());
    case Kind::NoTestsTable:
        return QStringLiteral("в файле нет таблицы Tests с нужными полями");
    case Kind::Damaged:
        return QStringLiteral("файл повреждён (%1)").arg(error.detail());
    case Kind::OpenFailed:
        return error.detail();
    default:
        break;
    }
    return {};
}

// Why an exchange file is not fit for import.
QString unfitReason(const DatabaseError &error)
{
    // ImportUnfit carries its whole reason in detail. The three TestsExport kinds are worded here,
    // and ExportColumnMissing names the missing field from error.name().
    switch (error.kind()) {
    case Kind::ImportUnfit:
        return error.detail();
    case Kind::NoExportTable:
        return QStringLiteral("нет таблицы TestsExport");
    case Kind::ExportNotATable:
        return QStringLiteral("TestsExport не является таблицей");
    case Kind::ExportColumnMissing:
        return QStringLiteral("в таблице TestsExport нет поля %1").arg(error.name());
    default:
        break;
    }
    return {};
}

} // namespace

// Public, unlike the helpers above, and it needs only the Facts, not the whole error. found and
// expected supply the numbers for Truncated and CountMismatch. name is a path for FolderMissing
// and NotSetAside and is shown with native separators. detail holds the system's or the layer's
// own words. CopyFault::None and any value not listed give an empty reason.
QString copyReason(const DatabaseError::Facts &facts)
{
    using CopyFault = DatabaseError::CopyFault;
    switch (facts.copyFault) {
    case CopyFault::Missing:
        return QStringLiteral("файл не найден");
    case CopyFault::Unreadable:
        return QStringLiteral("файл не читается (%1)").arg(facts.detail);
    case CopyFault::Empty:
        return QStringLiteral("файл пуст");
    case CopyFault::NotSqlite:
        return QStringLiteral("файл не является базой данных или зашифрован");
    case CopyFault::Truncated:
        // Chained arg() calls fill the lowest remaining marker each time, so found goes into %1
        // and expected into %2. For example, found 4096 and expected 8192 give "файл обрезан: 4096
        // байт из 8192".
        return QStringLiteral("файл обрезан: %1 байт из %2").arg(facts.found).arg(facts.expected);
    case CopyFault::Unopened:
        return QStringLiteral("файл не открывается (%1)").arg(facts.detail);
    case CopyFault::Unrecognised:
        return QStringLiteral("файл повреждён или не является базой данных (%1)").arg(facts.detail);
    case CopyFault::Newer:
        return QStringLiteral("копия сделана более новой версией программы");
    case CopyFault::Damaged:
        return QStringLiteral("файл повреждён (%1)").arg(facts.detail);
    case CopyFault::NoTestsTable:
        return QStringLiteral("в файле нет таблицы Tests с нужными полями");
    case CopyFault::IsTheDatabase:
        return QStringLiteral("это сама база данных");
    case CopyFault::FolderMissing:
        return QStringLiteral("папка %1 не найдена").arg(shown(facts.name));
    case CopyFault::DiskFull:
        return QStringLiteral("на диске нет места");
    case CopyFault::NotWritable:
        return QStringLiteral("файл нельзя создать или записать");
    case CopyFault::Refused:
        // Refused carries its whole reason in detail, which is passed on unchanged.
        return facts.detail;
    case CopyFault::CountMismatch:
        return QStringLiteral("в копии %1 тестов вместо %2").arg(facts.found).arg(facts.expected);
    case CopyFault::HeldByOther:
        return QStringLiteral("база данных занята другой программой");
    case CopyFault::NotSetAside:
        return QStringLiteral("не удалось сохранить прежнюю базу данных в %1").arg(shown(facts.name));
    case CopyFault::NotPrepared:
        return QStringLiteral("копия не подготовлена");
    case CopyFault::None:
        break;
    }
    return {};
}

// The kinds that concern a local file name it through error.path() with native separators. The
// server kinds name the database through error.name(). Backup, copy and restore kinds end with
// copyReason of the error's facts.
QString message(const DatabaseError &error)
{
    switch (error.kind()) {
    case Kind::NotOpen:
        return QStringLiteral("База данных не открыта");
    case Kind::ListNotOpen:
        return QStringLiteral("Список не открыт");
    case Kind::StatementFailed:
        return QStringLiteral("Ошибка базы данных: %1").arg(error.detail());
    case Kind::ReadOnly:
        return QStringLiteral("База данных %1 открыта только для чтения").arg(shown(error.path()));
    case Kind::QueryText:
        return QStringLiteral("Ошибка в тексте запроса: %1").arg(queryFault(error));
    case Kind::FileMissing:
    case Kind::NotAFile:
    case Kind::NoPermission:
    case Kind::NotADatabase:
    case Kind::HeldByOther:
    case Kind::Unrecognised:
    case Kind::NoTestsTable:
    case Kind::Damaged:
    case Kind::OpenFailed:
        // The two-argument arg() fills %1 and %2 in a single pass. A path that itself contains
        // "%2" is therefore not substituted a second time.
        return QStringLiteral("Не удалось открыть базу данных %1: %2").arg(shown(error.path()), openingReason(error));
    case Kind::BadServerAddress:
        // An empty detail is shown as "нет памяти"; otherwise the detail is shown as given.
        return QStringLiteral("Неверный адрес сервера базы данных %1: %2")
            .arg(error.path(), error.detail().isEmpty() ? QStringLiteral("нет памяти") : error.detail());
    case Kind::ServerPasswordMissing:
        return QStringLiteral("Сервер базы данных %1 требует пароль, а он не задан (PGPASSWORD или ~/.pgpass)")
            .arg(error.name());
    case Kind::ServerLoginRefused:
        return QStringLiteral("Сервер базы данных %1 не принял вход: неверное имя пользователя или пароль")
            .arg(error.name());
    case Kind::ServerUnreachable:
        return QStringLiteral("Не удалось подключиться к серверу базы данных %1: %2").arg(error.name(), error.detail());
    case Kind::ServerLacksTests:
        return QStringLiteral("Не удалось открыть базу данных %1: на сервере нет таблицы Tests с нужными полями")
            .arg(error.name());
    case Kind::ServerHasTests:
        return QStringLiteral("В базе данных %1 уже есть таблица Tests").arg(error.name());
    case Kind::ServerCreateFailed:
        return QStringLiteral("Не удалось создать базу данных %1: %2").arg(error.name(), error.detail());
    case Kind::ServerConnectionLost:
        return QStringLiteral("Связь с сервером базы данных %1 потеряна: %2").arg(error.name(), error.detail());
    case Kind::ServerReadOnly:
        return QStringLiteral("База данных %1 открыта только для чтения").arg(error.name());
    case Kind::AlreadyExists:
        return QStringLiteral("Файл %1 уже существует").arg(shown(error.path()));
    case Kind::CreateFailed:
        return QStringLiteral("Не удалось создать базу данных %1: %2").arg(shown(error.path()), error.detail());
    case Kind::BackupFolderMissing:
        return QStringLiteral("Папка резервных копий %1 не найдена").arg(shown(error.path()));
    case Kind::BackupFolderUnwritable:
        return QStringLiteral("В папку резервных копий %1 нельзя записать").arg(shown(error.path()));
    case Kind::CopyNotWritten:
        // CopyNotWritten and CopyFailedCheck share the opening words; CopyFailedCheck adds that
        // the copy failed its check before the reason.
        return QStringLiteral("Резервная копия %1 не записана: %2").arg(shown(error.path()), copyReason(error.facts()));
    case Kind::CopyFailedCheck:
        return QStringLiteral("Резервная копия %1 не записана: копия не прошла проверку: %2")
            .arg(shown(error.path()), copyReason(error.facts()));
    case Kind::RestoreRefused:
        return QStringLiteral("Восстановление из копии %1 невозможно: %2").arg(shown(error.path()), copyReason(error.facts()));
    case Kind::DatabaseFolderUncreated:
        return QStringLiteral("Не удалось создать папку %1 для базы данных").arg(shown(error.path()));
    case Kind::NamedFileMissing:
        return QStringLiteral("Файл %1 не найден").arg(shown(error.path()));
    case Kind::NamedFileUnopened:
        return QStringLiteral("Не удалось открыть файл %1: %2").arg(shown(error.path()), error.detail());
    case Kind::UnknownFileFormat:
        return QStringLiteral("Файл не является базой данных");
    case Kind::ImportUnfit:
    case Kind::NoExportTable:
    case Kind::ExportNotATable:
    case Kind::ExportColumnMissing:
        return QStringLiteral("Файл %1 не подходит для импорта: %2").arg(shown(error.path()), unfitReason(error));
    case Kind::AccessColumnMissing:
        // The Access kinds name only the field or table. The two column kinds carry no file path
        // at all.
        return QStringLiteral("В таблице TestsExport нет поля %1").arg(error.name());
    case Kind::AccessColumnUnfit:
        return QStringLiteral("Поле %1 таблицы TestsExport не подходит к таблице Tests").arg(error.name());
    case Kind::AccessUnreadable:
        return QStringLiteral("Не удаётся прочитать файл Access \"%1\"").arg(shown(error.path()));
    case Kind::AccessNoTable:
        return QStringLiteral("В файле \"%1\" нет таблицы %2").arg(shown(error.path()), error.name());
    case Kind::NoTestsToMove:
        return QStringLiteral("В файле %1 нет ни таблицы Tests, ни таблицы TestsExport").arg(shown(error.path()));
    }
    // Any kind not handled above gets an empty message.
    return {};
}

// Exported reports the records read. Imported reports the records read and those added, e.g. read
// 120 and added 15 give "Импортировано 120 записей. Из них новых 15.". ExportFailed words the
// attached DatabaseError, or gives an empty string when none is attached. ImportFailed and any
// unlisted status fall through to importFailedText().
QString message(const ExchangeOutcome &outcome)
{
    using Status = ExchangeOutcome::Status;
    switch (outcome.status) {
    case Status::Exported:
        return QStringLiteral("Экспортировано %1 записей.").arg(outcome.read);
    case Status::Imported:
        return QStringLiteral("Импортировано %1 записей. Из них новых %2.").arg(outcome.read).arg(outcome.added);
    case Status::CannotCreate:
        return QStringLiteral("Невозможно создать базу данных!");
    case Status::ExportFailed:
        return outcome.failure ? message(*outcome.failure) : QString();
    case Status::ImportFailed:
        break;
    }
    return importFailedText();
}

QString noDataText()
{
    return QStringLiteral("Нет данных для экспорта!");
}

// The same text is returned wherever an import failure is reported, so every import failure reads
// alike.
QString importFailedText()
{
    return QStringLiteral("Ошибка импорта данных!");
}

} // namespace workplace
