#pragma once

#include <QDate>
#include <QString>

// What the main window's filter controls say, independent of the widgets.
struct FilterState {
    bool dateFilterOn = false;
    QDate from;              // lower picker
    QDate to;                // upper picker (the range includes midnight after it)
    int deviceIndex = 0;     // 0 is "Все"; -1 when nothing is selected
    QString deviceText;      // the combo's text
};

// The filter's condition without "where"; the instrument number is quoted
// with its apostrophes doubled. E.g.
// (Tests.DateTime>=#05/12/2016#) AND (Tests.DateTime<=#05/19/2016#) AND (DeviceID='123-A391')
QString filterCondition(const FilterState &filter);
// What the list's "where" says for the filter: (SerialNo<>0), and the filter's
// condition when there is one. Every count over the listed tests uses it.
QString listCondition(const FilterState &filter);
// The list statement: Select * FROM Tests where (SerialNo<>0) ..., "\n\r", ORDER BY DeviceID,SerialNo
QString listStatement(const FilterState &filter);
// SELECT DISTINCT Tests.DeviceID FROM Tests
QString deviceListStatement();
// Replaces the line of a statement that begins with ORDER BY; a statement
// without one gets the line added at its end.
QString withOrderBy(const QString &statement, const QString &orderByLine);
