#include "app/FirstStart.h"

#include "database/Database.h"
#include "database/DatabaseError.h"

#include <QDir>
#include <QFileInfo>

QString createDatabaseOnFirstStart(const locations::DatabaseFile &file)
{
    // exists() is false for a dangling link, which create() then refuses
    // rather than writing through it.
    if (file.portable || QFileInfo::exists(file.path))
        return {};
    const QString folder = QFileInfo(file.path).absolutePath();
    if (!QDir().mkpath(folder))
        throw DatabaseError(DatabaseError::Kind::DatabaseFolderUncreated, {.path = folder});
    Database::create(file.path);
    return QStringLiteral("Создана новая база данных %1").arg(QDir::toNativeSeparators(file.path));
}
