#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace serial {

// The folder in which running simulators announce their pseudo-terminals:
// $XDG_RUNTIME_DIR/promilog/ports, or /tmp/promilog-<uid>/ports.
QString announcedPortsDir();

// The number a port name ends with (COM12 gives 12, ttyUSB0 gives 0), 0 when
// it ends otherwise.
int PortNumberOf(const QString &name);

// Orders names by their text before the trailing number, then by that number,
// so COM2 comes before COM10 and ttyUSB2 before ttyUSB10.
bool portNameLess(const QString &a, const QString &b);

// Replaces the list by the machine's serial ports under their own names and
// the announced pseudo-terminals under their link names, ordered as above.
// Duplicates stay.
void ListComPorts(QStringList &ports);

// What the machine says each listed port is ("FT232R USB UART (FTDI)" for a
// USB adapter, "имитатор прибора" for an announced simulator), by port name;
// ports that say nothing are left out.
QHash<QString, QString> portDescriptions();
// A port's description and its maker, put together for the port list.
QString describePort(const QString &description, const QString &manufacturer);

// The same ordering and merging, for given names (what ListComPorts uses).
QStringList orderedPortNames(QStringList names);

} // namespace serial
