#include "backup/Restore.h"

#include "backup/AutomaticCopies.h"
#include "backup/CopyNames.h"
#include "backup/DatabaseCopy.h"
#include "database/Database.h"
#include "database/DatabaseError.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

namespace backup {

namespace {

using Fault = DatabaseError::CopyFault;

[[noreturn]] void refuse(const QString &copy, DatabaseError::Facts reason)
{
    reason.path = copy;
    throw DatabaseError(DatabaseError::Kind::RestoreRefused, reason);
}

// The files SQLite keeps beside a database while it writes to it. A journal
// left by a crash belongs to the old file; beside the restored one it would
// be played back into it.
const char *const sideFiles[] = {"-journal", "-wal", "-shm"};

} // namespace

bool heldByAnotherProgram(const QString &path)
{
    if (!QFileInfo::exists(path))
        return false;
    sqlite3 *db = nullptr;
    const QByteArray name = QFile::encodeName(path);
    bool held = false;
    if (sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        // Only the lock is wanted: a damaged file fails here for its own
        // reason, after the lock was granted.
        held = (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) & 0xff) == SQLITE_BUSY;
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    sqlite3_close(db);
    return held;
}

Restore::Restore(Database &current, const QString &copy, const BackupPlace &place)
    : current_(current), copy_(QFileInfo(copy).absoluteFilePath()), place_(place)
{
}

Restore::~Restore()
{
    if (!replacement_.isEmpty())
        QFile::remove(replacement_);
}

void Restore::prepare(const QDateTime &now, const Progress &progress)
{
    if (copy_ == QFileInfo(current_.path()).absoluteFilePath())
        refuse(copy_, {.copyFault = Fault::IsTheDatabase});
    restored_ = checkCopy(copy_, progress);
    if (!restored_.usable())
        refuse(copy_, restored_.refusal);
    if (!current_.isOpen() && heldByAnotherProgram(current_.path()))
        refuse(copy_, {.copyFault = Fault::HeldByOther});

    // The replacement is written first: putting the database aside prunes
    // older copies, and the chosen one may be among them.
    const QString replacement = current_.path() + QStringLiteral(".restore") + QLatin1String(PartialSuffix);
    copyFilePages(copy_, replacement, progress);
    replacement_ = replacement;
    putCurrentAside(now, progress);
}

void Restore::putCurrentAside(const QDateTime &now, const Progress &progress)
{
    const QString path = current_.path();
    if (!QFileInfo::exists(path))
        return;
    try {
        current_.open();
    } catch (const DatabaseError &) {
        // A file that cannot be opened is kept as it is, with a journal a
        // crash left beside it, for whoever wants to look into it later.
        place_.prepareFolder();
        const QString aside = newCopyPath(place_.folder, place_.prefix, now, CopyKind::Damaged);
        if (!QFile::copy(path, aside))
            refuse(copy_, {.name = aside, .copyFault = Fault::NotSetAside});
        if (QFileInfo::exists(path + QLatin1String(sideFiles[0])))
            QFile::copy(path + QLatin1String(sideFiles[0]), aside + QLatin1String(sideFiles[0]));
        setAside_ = aside;
        return;
    }
    setAside_ = makeCopy(current_, place_, CopyKind::Restore, now, progress).path;
}

void Restore::replace()
{
    if (replacement_.isEmpty())
        refuse(copy_, {.copyFault = Fault::NotPrepared});
    const QString path = current_.path();
    current_.close();
    for (const char *side : sideFiles)
        QFile::remove(path + QLatin1String(side));
    const QString failure = replaceFile(replacement_, path);
    if (!failure.isNull())
        refuse(copy_, {.detail = failure, .copyFault = Fault::Refused});
    replacement_.clear();
}

} // namespace backup
