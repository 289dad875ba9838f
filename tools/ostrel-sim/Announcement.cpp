/*
 * Publishes a pseudo-terminal path as a symbolic link named ostrel<N> in the folder the port list
 * reads, and removes it again on withdraw or destruction. linkPath is empty until announce
 * succeeds, and withdraw does nothing when nothing was announced.
 */
#include "Announcement.h"

#include "serial/PortList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace sim {

Announcement::~Announcement()
{
    withdraw();
}

bool Announcement::announce(const QString &target, QString &error)
{
    const QString folder = serial::announcedPortsDir();
    if (!QDir().mkpath(folder)) {
        error = QStringLiteral("cannot create %1").arg(folder);
        return false;
    }
    // The symlink call is itself the test for a free name. It fails with EEXIST on a taken name
    // and the loop moves on, so each simulator gets a name of its own. Only names 1 to 999 are
    // tried.
    for (int n = 1; n < 1000; ++n) {
        const QString candidate = QStringLiteral("%1/ostrel%2").arg(folder).arg(n);
        const QFileInfo existing(candidate);
        if (existing.isSymLink() && !QFileInfo::exists(existing.symLinkTarget()))
            QFile::remove(candidate); // left by a simulator that was killed
        if (::symlink(QFile::encodeName(target).constData(), QFile::encodeName(candidate).constData()) == 0) {
            link_ = candidate;
            return true;
        }
        if (errno != EEXIST) {
            error = QStringLiteral("%1: %2").arg(candidate, QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
    }
    error = QStringLiteral("no free name in %1").arg(folder);
    return false;
}

void Announcement::withdraw()
{
    if (!link_.isEmpty())
        ::unlink(QFile::encodeName(link_).constData());
    link_.clear();
}

} // namespace sim
