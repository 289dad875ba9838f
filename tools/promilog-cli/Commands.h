#pragma once

#include <QStringList>

// One function per command; each takes the arguments after the command's
// name and returns the exit status. Messages for the operator go to stderr.
int createDbCommand(const QStringList &args);
int listCommand(const QStringList &args);
int downloadCommand(const QStringList &args);
int printCommand(const QStringList &args);
int exportCommand(const QStringList &args);
int importCommand(const QStringList &args);
int backupCommand(const QStringList &args);
int restoreCommand(const QStringList &args);
int statsCommand(const QStringList &args);
int migrateCommand(const QStringList &args);
