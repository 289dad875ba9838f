#pragma once

#include <QString>
#include <stdexcept>

namespace serial {

// Raised by a port that cannot be opened or whose line has failed. It carries
// what went wrong as a kind plus the native detail; the front ends word it.
class PortError : public std::runtime_error {
public:
    enum class Kind {
        NoName,       // no port chosen
        Missing,      // no such device
        NotPermitted, // the user may not open the device
        Busy,         // another program holds it
        NotSerial,    // a file or device that is not a serial line
        Gone,         // the line failed while open (adapter pulled, far end closed)
        Failed,       // anything else; detail says what
    };

    PortError(Kind kind, const QString &device, const QString &detail, const QString &missingGroup = QString())
        : std::runtime_error(detail.toStdString()), kind_(kind), device_(device), detail_(detail),
          missingGroup_(missingGroup)
    {
    }

    Kind kind() const { return kind_; }
    // The device path the port stands for (empty for NoName).
    QString device() const { return device_; }
    // The system's own words.
    QString detail() const { return detail_; }
    // For NotPermitted: the group that owns the device and may use it, when
    // the user is not in it; empty otherwise.
    QString missingGroup() const { return missingGroup_; }

private:
    Kind kind_;
    QString device_;
    QString detail_;
    QString missingGroup_;
};

} // namespace serial
