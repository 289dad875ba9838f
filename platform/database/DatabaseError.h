#pragma once

#include <QString>
#include <stdexcept>

class QSqlError;

// A failure of the database layer: what went wrong and the facts to say it
// with. The words the operator reads are the front ends' own
// (workplace/DatabaseWording); what() is a plain technical line for logs.
class DatabaseError : public std::runtime_error {
public:
    enum class Kind {
        // The connection and its statements.
        NotOpen,         // the connection is not open
        ListNotOpen,     // the list query is used while closed
        StatementFailed, // a statement failed: detail
        ReadOnly,        // the database file takes no writes: path
        QueryText,       // a Jet statement the translator refuses: fault(), name

        // Opening the database file (path).
        FileMissing,
        NotAFile,
        NoPermission,    // it cannot be both read and written
        NotADatabase,    // no SQLite header
        HeldByOther,     // another program holds the file
        Unrecognised,    // it is locked for itself but still not readable: detail
        NoTestsTable,    // no table Tests with the columns needed
        Damaged,         // the table Tests cannot be read: detail
        OpenFailed,      // the engine refused it otherwise: detail

        // Creating a database file (path).
        AlreadyExists,
        CreateFailed,    // detail

        // A store on a database server (name: the server's shown name).
        BadServerAddress,      // the URI libpq cannot read: path (the URI as given), detail (empty: out of memory)
        ServerPasswordMissing, // the server asks for a password and none is known
        ServerLoginRefused,    // the user name or the password was refused
        ServerUnreachable,     // no connection otherwise: detail
        ServerLacksTests,      // no table Tests with the columns needed
        ServerHasTests,        // create refused: the database already holds Tests
        ServerCreateFailed,    // detail
        ServerConnectionLost,  // the connection went during a statement: detail
        ServerReadOnly,        // the server takes no writes from this user

        // Copies of the database file (path: the copy; the reason: copyFault()).
        BackupFolderMissing,    // path: the folder for copies
        BackupFolderUnwritable, // path: the folder for copies
        CopyNotWritten,         // path: the copy as named
        CopyFailedCheck,        // the copy just written fails its check
        RestoreRefused,         // path: the copy restored from
        DatabaseFolderUncreated, // path: the folder the new database file goes in

        // Other files a statement or an import names (path).
        NamedFileMissing,
        NamedFileUnopened,  // detail
        UnknownFileFormat,  // neither SQLite nor Access
        ImportUnfit,        // the engine refused the exchange file: detail
        NoExportTable,      // no table TestsExport
        ExportNotATable,    // TestsExport is a view or the like
        ExportColumnMissing, // the exchange file's TestsExport lacks a column: name
        AccessColumnMissing, // an Access file's TestsExport lacks a column: name
        AccessColumnUnfit,   // a column's values do not fit table Tests: name
        AccessUnreadable,    // the Access reader could not read the file
        AccessNoTable,       // the Access file has no table: name
        NoTestsToMove,       // a file to move tests from holds neither Tests nor TestsExport
    };

    // Why the translator refused a statement (Kind::QueryText).
    enum class QueryFault {
        None,
        UnclosedParenthesis,
        NestedTooDeep,      // name: the function
        EmptyArgument,      // name: the function
        SeveralStatements,
        EmptyStatement,
        SelectExpected,
        TableExpectedAfterFrom,
        IntoInList,
        InInList,
        TopNotInteger,
        TopPercent,
        TableExpectedAfterInto,
        FileExpectedAfterIn,
        IntoOnServer,       // SELECT ... INTO on a database server
        FileOnServer,       // name: a file named with IN on a database server
        BadDate,            // name: the literal between the # signs
        UnclosedString,
        UnclosedDate,
        UnclosedBracket,
        BadCharacter,       // name: the character
    };

    // Why a copy of the database is refused, not written or not restored
    // from; the first group is what the check of a copy finds.
    enum class CopyFault {
        None,
        Missing,
        Unreadable,     // detail
        Empty,
        NotSqlite,      // not an SQLite file, or an encrypted one
        Truncated,      // found bytes of expected
        Unopened,       // detail
        Unrecognised,   // detail
        Newer,          // made by a later version of the program
        Damaged,        // detail
        NoTestsTable,

        IsTheDatabase,  // the copy named is the database itself
        FolderMissing,  // name: the folder
        DiskFull,
        NotWritable,    // the file cannot be created or written
        Refused,        // detail: the engine's or the system's words
        CountMismatch,  // found tests in the copy, expected in the database
        HeldByOther,    // another program holds the database
        NotSetAside,    // name: where the database was to be kept before the restore
        NotPrepared,    // replace() before prepare()
    };

    struct Facts {
        QString path;   // the file concerned
        QString name;   // the table, column, piece of text or other file concerned
        QString detail; // the engine's or the system's own words
        QueryFault fault = QueryFault::None;
        CopyFault copyFault = CopyFault::None;
        qint64 found = 0;    // a size or a count found ...
        qint64 expected = 0; // ... and the one it should have been
    };

    explicit DatabaseError(Kind kind) : DatabaseError(kind, Facts{}) {}
    DatabaseError(Kind kind, const Facts &facts)
        : std::runtime_error(technical(kind, facts)), kind_(kind), facts_(facts)
    {
    }

    Kind kind() const { return kind_; }
    const QString &path() const { return facts_.path; }
    const QString &name() const { return facts_.name; }
    const QString &detail() const { return facts_.detail; }
    QueryFault fault() const { return facts_.fault; }
    CopyFault copyFault() const { return facts_.copyFault; }
    const Facts &facts() const { return facts_; }

private:
    static std::string technical(Kind kind, const Facts &facts);

    Kind kind_;
    Facts facts_;
};

// A statement that failed, with the engine's own words.
DatabaseError statementFailed(const QSqlError &error);
