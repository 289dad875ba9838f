/*
 * Adds the statistics button to the right panel and opens the statistics window over the session's
 * scratch data, the current filter and today's date.
 */
#include "app/Mainunit.h"
#include "app/Statisticsunit.h"
#include "workplace/Session.h"

#include <QGroupBox>
#include <QPushButton>

void TMainForm::setUpStatistics()
{
    // Below the database and backup buttons, lined up with the database ones.
    StatisticsBitBtn = new QPushButton(QStringLiteral("Статистика"), RightPanel);
    // Needs BackupGroupBox already placed, so setUpBackups must run before this, as
    // connectHandlers does.
    StatisticsBitBtn->setGeometry(22, BackupGroupBox->geometry().bottom() + 9, 85, 25);
    bind(StatisticsBitBtn, &QPushButton::clicked, &TMainForm::StatisticsBitBtnClick);
}

void TMainForm::StatisticsBitBtnClick()
{
    TStatisticsForm form(
        session_.scratch(), currentFilter(), options().today(), [this] { return openSettings(); },
        [this](int resultCode) {
            // The colours for a result code come from the grid's own cell rule, fed a row that
            // holds only that code.
            TestRow row;
            row.resultCode = resultCode;
            CellParams params;
            TestsDBGridEhGetCellParams(row, params);
            return params;
        },
        this);
    form.exec();
}
