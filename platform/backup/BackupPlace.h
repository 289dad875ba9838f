#pragma once

#include <QString>

class QSettings;

namespace backup {

// Where the copies of one database go and how many are kept. Stored in the
// program's settings, section Backup, as strings: Folder (empty for the
// default), DailyCopies, OperationCopies.
struct BackupPlace {
    QString folder;
    // A folder the operator chose (a second disk, a share, a stick) must be
    // there already: creating it would put the copies on the wrong disk when
    // the stick is out. The default folder is created when missing.
    bool chosen = false;
    int dailyCopies = 30;
    int operationCopies = 10;
    QString prefix;  // names the copies of this database

    // backups/ in the user's data folder: $XDG_DATA_HOME/promilog/backups.
    static QString defaultFolder();
    // The place from the settings (null: none readable) for the database.
    static BackupPlace read(const QSettings *settings, const QString &defaultFolder, const QString &databasePath);
    // An empty folder means the default one again.
    static void writeFolder(QSettings &settings, const QString &folder);
    static void writeCounts(QSettings &settings, int dailyCopies, int operationCopies);

    // Makes sure copies can go into the folder; throws DatabaseError saying
    // why not.
    void prepareFolder() const;
};

} // namespace backup
