#pragma once

#include "grid/TestListModel.h"
#include "statistics/AlcoholHistogram.h"
#include "statistics/CalibrationChecks.h"
#include "statistics/TestsPerPeriod.h"

#include <functional>

class QChart;

// Font and background the grid gives a row of a result class, so the charts
// speak the grid's colours.
using ClassColours = std::function<CellParams(int resultCode)>;

// New charts, owned by the caller.

// Stacked bars per period, one colour per result class; about a dozen
// labels on the time axis however many periods there are.
QChart *testsPerPeriodChart(const statistics::TestsPerPeriod &data, const ClassColours &colours);
// Positive breath tests per bin of alcohol content.
QChart *alcoholHistogramChart(const statistics::AlcoholHistogram &histogram, const ClassColours &colours);
// One instrument's check results over time; the reference and the tolerance
// lines when set, and the results outside the tolerance marked.
QChart *calibrationChart(const QString &deviceId, const QList<statistics::CalibrationPoint> &points,
                         const statistics::CalibrationReference &reference, const ClassColours &colours);
