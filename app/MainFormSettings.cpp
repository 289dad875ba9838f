/*
 * Restores and saves the window's placement and the test grid's column layout through the
 * settings; either method simply returns when the settings cannot be opened. The placement lives
 * in the Position group, and the grid uses its own section.
 */
#include "app/Mainunit.h"
#include "app/WindowPlacement.h"

#include "grid/TestGrid.h"

#include <QSettings>

namespace {

const QString PositionSection = QStringLiteral("Position");
const QString GridSection = QStringLiteral("TestsDBGridEh");

} // namespace

void TMainForm::LoadSettings()
{
    const std::unique_ptr<QSettings> settings = openSettings();
    // Null covers both an unset settings factory and a settings object that reports an error (see
    // openSettings).
    if (!settings)
        return;
    settings->beginGroup(PositionSection);
    WindowPlacement &placement = WindowPlacement::of(*this);
    placement.restore(Placement::read(*settings, placement.current()));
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
    WindowPlacement::of(*this).current().write(*settings);
    settings->endGroup();
    // A settings file that cannot be written is not reported.
    settings->sync();
}
