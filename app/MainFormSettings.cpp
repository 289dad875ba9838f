#include "app/Mainunit.h"

#include "grid/TestGrid.h"

#include <QSettings>

namespace {

const QString PositionSection = QStringLiteral("Position");
const QString GridSection = QStringLiteral("TestsDBGridEh");

// A stored position value, or the fallback when it is missing or not a
// number (whatever else is stored stays in effect).
int storedInt(const QSettings &settings, const QString &key, int fallback)
{
    bool ok = false;
    const int value = settings.value(key).toString().toInt(&ok);
    return ok ? value : fallback;
}

} // namespace

void TMainForm::LoadSettings()
{
    const std::unique_ptr<QSettings> settings = openSettings();
    if (!settings)
        return;
    settings->beginGroup(PositionSection);
    move(x(), storedInt(*settings, QStringLiteral("Top"), y()));
    move(storedInt(*settings, QStringLiteral("Left"), x()), y());
    resize(storedInt(*settings, QStringLiteral("Width"), width()), height());
    resize(width(), storedInt(*settings, QStringLiteral("Height"), height()));
    settings->endGroup();
    TestsDBGridEh->restoreLayout(*settings, GridSection);
}

void TMainForm::SaveSettings()
{
    const std::unique_ptr<QSettings> settings = openSettings();
    if (!settings)
        return;
    TestsDBGridEh->saveLayout(*settings, GridSection);
    settings->beginGroup(PositionSection);
    settings->setValue(QStringLiteral("Top"), QString::number(y()));
    settings->setValue(QStringLiteral("Left"), QString::number(x()));
    settings->setValue(QStringLiteral("Width"), QString::number(width()));
    settings->setValue(QStringLiteral("Height"), QString::number(height()));
    settings->endGroup();
    // A settings file that cannot be written is not reported.
    settings->sync();
}
