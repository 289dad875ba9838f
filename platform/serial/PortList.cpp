/*
 * Lists and orders serial port names, and merges the machine's own ports with the links that
 * running simulators leave in a per-user folder. trailingDigitsStart splits a name into text and
 * trailing number. PortNumberOf, portNameLess and orderedPortNames are built on that split.
 * ListComPorts and portDescriptions both combine QSerialPortInfo's ports with announcedPorts.
 */
#include "serial/PortList.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>

#include <algorithm>
#include <unistd.h>

namespace serial {

namespace {

// Index of the first trailing ASCII digit, or the name's length when there is none: "COM12" gives
// 3, "ttyS" gives 4. Non-ASCII digits end the number.
qsizetype trailingDigitsStart(const QString &name)
{
    qsizetype i = name.size();
    while (i > 0 && name.at(i - 1).isDigit() && name.at(i - 1).unicode() < 128)
        --i;
    return i;
}

} // namespace

QString announcedPortsDir()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty())
        return runtime + QStringLiteral("/promilog/ports");
    // Without a runtime folder it falls back to a folder under /tmp that is kept apart by the
    // numeric user id.
    return QStringLiteral("/tmp/promilog-%1/ports").arg(::getuid());
}

int PortNumberOf(const QString &name)
{
    bool ok = false;
    // No trailing digits leave an empty string, so toInt fails and 0 is returned; a number too
    // large for int fails the same way.
    const int number = name.mid(trailingDigitsStart(name)).toInt(&ok);
    return ok ? number : 0;
}

bool portNameLess(const QString &a, const QString &b)
{
    const qsizetype splitA = trailingDigitsStart(a);
    const qsizetype splitB = trailingDigitsStart(b);
    const int byText = QStringView(a).left(splitA).compare(QStringView(b).left(splitB));
    if (byText != 0)
        return byText < 0;
    // Same text part: "COM2" against "COM10" compares 2 with 10. "COM" and "COM0" both give 0, so
    // neither sorts before the other.
    return PortNumberOf(a) < PortNumberOf(b);
}

QStringList orderedPortNames(QStringList names)
{
    // Stable, so names that compare equal keep the order they were listed in.
    std::stable_sort(names.begin(), names.end(), portNameLess);
    return names;
}

namespace {

// The simulators' links that still lead to a live pseudo-terminal: one killed
// without its clean-up leaves a link to nothing.
QStringList announcedPorts()
{
    QStringList names;
    const QDir announced(announcedPortsDir());
    const auto links = announced.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot);
    for (const QFileInfo &link : links) {
        if (link.isSymLink() && QFileInfo::exists(link.symLinkTarget()))
            names.append(link.fileName());
    }
    return names;
}

} // namespace

void ListComPorts(QStringList &ports)
{
    QStringList names;
    const auto machinePorts = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : machinePorts)
        names.append(info.portName());
    // Listed under the link's own short name: the port component finds it.
    for (const QString &link : announcedPorts()) {
        // A machine port of the same name wins and the link is left out; duplicates among the
        // machine ports themselves stay.
        if (!names.contains(link))
            names.append(link);
    }
    ports = orderedPortNames(names);
}

QString describePort(const QString &description, const QString &manufacturer)
{
    const QString what = description.trimmed();
    const QString maker = manufacturer.trimmed();
    // The maker is dropped when it is empty or already in the description; "FT232R USB UART" and
    // "FTDI" give "FT232R USB UART (FTDI)".
    if (maker.isEmpty() || what.contains(maker, Qt::CaseInsensitive))
        return what;
    if (what.isEmpty())
        return maker;
    return QStringLiteral("%1 (%2)").arg(what, maker);
}

QHash<QString, QString> portDescriptions()
{
    QHash<QString, QString> descriptions;
    const auto machinePorts = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : machinePorts) {
        const QString described = describePort(info.description(), info.manufacturer());
        if (!described.isEmpty())
            descriptions.insert(info.portName(), described);
    }
    // Inserted last, so it replaces a machine port's description under the same name.
    for (const QString &link : announcedPorts())
        descriptions.insert(link, QStringLiteral("имитатор прибора"));
    return descriptions;
}

} // namespace serial
