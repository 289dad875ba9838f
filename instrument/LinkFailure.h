#pragma once

#include "serial/PortError.h"

#include <optional>

namespace instrument {

// Why the driver's last operation returned false.
struct LinkFailure {
    enum class Kind {
        None,
        Port,      // the port could not be opened or failed; see port
        NoAnswer,  // nothing came back within the reply time
        Length,    // a reply too short or too long
        Checksum,  // a reply whose checksum does not match
        BadRing,   // the instrument reported a record ring it cannot hold
        Cancelled, // the caller cleared Running
    };
    Kind kind = Kind::None;
    std::optional<serial::PortError> port;

    static LinkFailure of(Kind kind) { return {kind, std::nullopt}; }
    static LinkFailure of(const serial::PortError &error) { return {Kind::Port, error}; }
};

} // namespace instrument
