#pragma once

#include <QString>
#include <stdexcept>

namespace serial {

// Raised by a port that cannot be opened or whose line has failed.
class PortError : public std::runtime_error {
public:
    explicit PortError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

} // namespace serial
