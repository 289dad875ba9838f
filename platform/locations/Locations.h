#pragma once

#include <QString>
#include <QUrl>

// Where the program's files live. Run from a folder that holds prom.mdb
// beside the executable, everything stays in that folder, as the program has
// always worked; installed, the files follow the XDG base directories, and the
// shipped files are found relative to the executable so any prefix works.
namespace locations {

struct DatabaseFile {
    QString path;
    bool portable = false;  // beside the executable rather than in the user's data folder
};

// prom.mdb beside the executable.
QString portableDatabasePath();
// The portable file when it exists, otherwise $XDG_DATA_HOME/promilog/prom.mdb.
DatabaseFile databaseFile();
// $XDG_DATA_HOME/promilog (default ~/.local/share/promilog).
QString userDataFolder();
// The first of: report.fr3 beside the executable, the operator's own in
// $XDG_CONFIG_HOME/promilog, the installed default. When none exists, the
// installed default's path, so a message names where it was expected.
QString templatePath();
// The template the setting "ReportTemplate" names instead of `defaultPath`:
// a bare file name is looked for beside the default (where the shipped
// templates lie), a path is taken as it is; an empty setting keeps the default.
QString chosenTemplatePath(const QString &setting, const QString &defaultPath);
// $XDG_STATE_HOME/promilog/logs (default ~/.local/state/promilog/logs).
QString transferLogFolder();
// The user guide shipped with the program (installed, or generated into the
// build tree, which has the same layout).
QUrl guideUrl();

} // namespace locations
