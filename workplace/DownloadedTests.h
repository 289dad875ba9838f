#pragma once

#include "database/TestRow.h"
#include "instrument/OstrelRecord.h"

#include <QList>

// The rows to store for tests downloaded from an instrument; their DeviceID
// is the instrument's number, which the store sets itself.
QList<TestRow> testRowsOf(const QList<OstrelRecord> &records);
