/*
 * Works out where the program's files live: the database, the report template and a template
 * chosen in the settings, the transfer logs and the guide. Paths come from the XDG base-directory
 * variables, from beside the executable, or from share/ next to its folder. A database file beside
 * the executable is used ahead of the one in the user data folder. The template is looked for in
 * three places in a fixed order.
 */
#include "locations/Locations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace locations {
namespace {

const QString applicationFolder = QStringLiteral("promilog");

// An XDG base directory: the variable when it names an absolute path (the
// standard says relative values are to be ignored), else the default under
// the home folder.
QString xdgHome(const char *variable, const QString &defaultUnderHome)
{
    const QString value = qEnvironmentVariable(variable);
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    // E.g. XDG_DATA_HOME unset and home /home/op give /home/op/.local/share.
    return QDir::cleanPath(QDir::homePath() + QLatin1Char('/') + defaultUnderHome);
}

QString besideExecutable(const QString &name)
{
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(name);
}

// share/ beside bin/: the same in an installed prefix and in the build tree.
QString sharedFile(const QString &relative)
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/") + relative);
}

} // namespace

QString portableDatabasePath()
{
    return besideExecutable(QStringLiteral("prom.mdb"));
}

DatabaseFile databaseFile()
{
    const QString portable = portableDatabasePath();
    // The flag is true only for the copy found beside the executable; otherwise the user data path
    // is returned whether or not the file exists.
    if (QFileInfo::exists(portable))
        return {portable, true};
    return {QDir(userDataFolder()).absoluteFilePath(QStringLiteral("prom.mdb")), false};
}

QString userDataFolder()
{
    return xdgHome("XDG_DATA_HOME", QStringLiteral(".local/share")) + QLatin1Char('/') + applicationFolder;
}

QString templatePath()
{
    const QString name = QStringLiteral("report.fr3");
    const QString installed = sharedFile(applicationFolder + QLatin1Char('/') + name);
    // Looked for in this order: beside the executable, then the user config folder, then the
    // installed share folder; the first one that exists wins.
    const QString candidates[] = {
        besideExecutable(name),
        xdgHome("XDG_CONFIG_HOME", QStringLiteral(".config")) + QLatin1Char('/') + applicationFolder + QLatin1Char('/') + name,
        installed,
    };
    for (const QString &candidate : candidates) {
        if (QFileInfo::exists(candidate))
            return candidate;
    }
    // When none exists, the installed path is still returned, so callers may get a path to no
    // file.
    return installed;
}

QString chosenTemplatePath(const QString &setting, const QString &defaultPath)
{
    const QString chosen = setting.trimmed();
    if (chosen.isEmpty())
        return defaultPath;
    // A relative name is resolved in the default template's folder, and an absolute one is kept as
    // it is. E.g. "other.fr3" with a default of /usr/share/promilog/report.fr3 gives
    // /usr/share/promilog/other.fr3.
    return QFileInfo(defaultPath).dir().filePath(chosen);
}

QString transferLogFolder()
{
    return xdgHome("XDG_STATE_HOME", QStringLiteral(".local/state")) + QLatin1Char('/') + applicationFolder
           + QStringLiteral("/logs");
}

QUrl guideUrl()
{
    return QUrl::fromLocalFile(sharedFile(QStringLiteral("doc/promilog/guide.html")));
}

} // namespace locations
