#pragma once

#include <QString>

// Whether an existing file may be replaced by an export: the user may write
// it, and no process holds it the way this program holds its own database.
// On Linux deleting a file needs only a writable folder, so without this an
// export would unlink another running copy's database or a file the user
// protected.
bool mayReplaceExportTarget(const QString &path);
