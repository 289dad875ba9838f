#pragma once

#include <QString>

namespace sim {

// A link named ostrel<N> in the announced-ports folder that points at the
// simulator's pseudo-terminal, so the program's port list offers it. The
// lowest free N is taken, so a restarted simulator gets its old name back.
class Announcement {
public:
    Announcement() = default;
    ~Announcement();
    Announcement(const Announcement &) = delete;
    Announcement &operator=(const Announcement &) = delete;

    bool announce(const QString &target, QString &error);
    void withdraw();
    QString linkPath() const { return link_; }

private:
    QString link_;
};

} // namespace sim
