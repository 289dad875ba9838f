#include "serial/PortList.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>

#include <algorithm>
#include <unistd.h>

namespace serial {

namespace {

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
    return QStringLiteral("/tmp/promilog-%1/ports").arg(::getuid());
}

int PortNumberOf(const QString &name)
{
    bool ok = false;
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
    return PortNumberOf(a) < PortNumberOf(b);
}

QStringList orderedPortNames(QStringList names)
{
    std::stable_sort(names.begin(), names.end(), portNameLess);
    return names;
}

void ListComPorts(QStringList &ports)
{
    QStringList names;
    const auto machinePorts = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : machinePorts)
        names.append(info.portName());
    const QDir announced(announcedPortsDir());
    const auto links = announced.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot);
    for (const QFileInfo &link : links) {
        // A simulator killed without its clean-up leaves a link to nothing.
        // Listed under the link's own short name: the port component finds it.
        if (link.isSymLink() && QFileInfo::exists(link.symLinkTarget()) && !names.contains(link.fileName()))
            names.append(link.fileName());
    }
    ports = orderedPortNames(names);
}

} // namespace serial
