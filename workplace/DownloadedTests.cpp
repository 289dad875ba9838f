/*
 * Turns downloaded instrument records into rows for storing, one row per record in the same order,
 * copying five fields and taking the date from the record.
 */
#include "workplace/DownloadedTests.h"

QList<TestRow> testRowsOf(const QList<OstrelRecord> &records)
{
    QList<TestRow> rows;
    rows.reserve(records.size());
    for (const OstrelRecord &record : records) {
        TestRow row;
        row.serialNo = record.SerialNo;
        row.dateTime = record.dateTime();
        row.alcoholContent = record.AlcoholContent;
        row.resultCode = record.ResultCode;
        row.testMode = record.TestMode;
        rows.append(row);
    }
    return rows;
}
