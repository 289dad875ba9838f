/*
 * Reads and writes the store choice in the "Store" settings group: a file path, or a server
 * address that counts only when it is both chosen and set.
 */
#include "app/StoreChoice.h"

#include <QSettings>

namespace {

const QString Group = QStringLiteral("Store");
const QString KindKey = QStringLiteral("Kind");
const QString FileKey = QStringLiteral("File");
const QString ServerKey = QStringLiteral("Server");
const QString ServerKind = QStringLiteral("Server");
const QString FileKind = QStringLiteral("File");

} // namespace

StoreLocation StoreChoice::location() const
{
    return StoreLocation(server ? uri : file);
}

StoreChoice StoreChoice::read(QSettings &settings, const QString &defaultFile)
{
    settings.beginGroup(Group);
    StoreChoice choice;
    // Any kind other than "Server", including a missing one, means a file.
    choice.server = settings.value(KindKey).toString() == ServerKind;
    choice.file = settings.value(FileKey).toString();
    if (choice.file.isEmpty())
        choice.file = defaultFile;
    choice.uri = settings.value(ServerKey).toString();
    // A server with no address is no choice at all.
    choice.server = choice.server && !choice.uri.isEmpty();
    settings.endGroup();
    return choice;
}

void StoreChoice::write(QSettings &settings) const
{
    settings.beginGroup(Group);
    settings.setValue(KindKey, server ? ServerKind : FileKind);
    settings.setValue(FileKey, file);
    settings.setValue(ServerKey, uri);
    settings.endGroup();
    // sync writes the choice out at once rather than waiting.
    settings.sync();
}
