/*
 * Loads the backup folder and kept-copy counts from settings, stores them back, and checks the
 * folder before a copy is written. read starts from the default folder, the prefix derived from
 * the database path and the struct's own counts, then lets each valid stored setting override its
 * default.
 */
#include "backup/BackupPlace.h"

#include "backup/CopyNames.h"
#include "database/DatabaseError.h"
#include "locations/Locations.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace backup {

namespace {

const char *const FolderKey = "Backup/Folder";
const char *const DailyKey = "Backup/DailyCopies";
const char *const OperationKey = "Backup/OperationCopies";

int readCount(const QSettings *settings, const char *key, int fallback)
{
    bool ok = false;
    const int value = settings->value(QLatin1String(key)).toString().toInt(&ok);
    // Counts are stored as text; "0" or "abc" keeps the fallback.
    return ok && value >= 1 ? value : fallback;
}

} // namespace

QString BackupPlace::defaultFolder()
{
    return QDir(locations::userDataFolder()).filePath(QStringLiteral("backups"));
}

BackupPlace BackupPlace::read(const QSettings *settings, const QString &defaultFolder, const QString &databasePath)
{
    BackupPlace place;
    place.folder = defaultFolder;
    place.prefix = copyPrefix(databasePath);
    // Without settings the defaults stand.
    if (!settings)
        return place;
    const QString folder = settings->value(QLatin1String(FolderKey)).toString();
    if (!folder.isEmpty()) {
        place.folder = folder;
        // chosen marks a folder taken from the settings; prepareFolder will not create it.
        place.chosen = true;
    }
    place.dailyCopies = readCount(settings, DailyKey, place.dailyCopies);
    place.operationCopies = readCount(settings, OperationKey, place.operationCopies);
    return place;
}

void BackupPlace::writeFolder(QSettings &settings, const QString &folder)
{
    // An empty folder removes the key, so read falls back to the default.
    if (folder.isEmpty())
        settings.remove(QLatin1String(FolderKey));
    else
        settings.setValue(QLatin1String(FolderKey), folder);
}

void BackupPlace::writeCounts(QSettings &settings, int dailyCopies, int operationCopies)
{
    settings.setValue(QLatin1String(DailyKey), QString::number(dailyCopies));
    settings.setValue(QLatin1String(OperationKey), QString::number(operationCopies));
}

void BackupPlace::prepareFolder() const
{
    if (!QFileInfo(folder).isDir()) {
        // Only the default folder is created, with its parents; a missing chosen folder throws.
        if (chosen || !QDir().mkpath(folder))
            throw DatabaseError(DatabaseError::Kind::BackupFolderMissing, {.path = folder});
    }
    if (!QFileInfo(folder).isWritable())
        throw DatabaseError(DatabaseError::Kind::BackupFolderUnwritable, {.path = folder});
}

} // namespace backup
