/*
 * Ties a workplace's connection to the list query, scratch query and report built on it. The
 * constructor hands the connection to both queries and registers the two datasets with the report;
 * openList and switchStore reopen the list on a filter's statement, and setUpPrint picks the
 * dataset the template's data band reads.
 */
#include "workplace/Session.h"

#include "database/ListStatement.h"

namespace workplace {

const QString DataBandName = QStringLiteral("MasterData1");
const QString PageFooterName = QStringLiteral("ReportPageFooter");

Session::Session(const StoreLocation &store)
    : database_(store),
      list_(database_),
      scratch_(database_),
      listed_(list_, QStringLiteral("frxMainDBDataset")),
      chosen_(QStringLiteral("frxMainUserDataSet"))
{
    report_.addDataset(&listed_);
    report_.addDataset(&chosen_);
}

void Session::openDatabase()
{
    if (!database_.isOpen())
        database_.open();
}

void Session::openList(const FilterState &filter)
{
    openDatabase();
    // The list is closed before its statement changes, so an already open list reopens on the new
    // filter.
    list_.close();
    list_.setStatement(listStatement(filter));
    list_.open();
}

void Session::switchStore(const StoreLocation &store, const FilterState &filter)
{
    database_.switchTo(store);
    openList(filter);
}

PrintGap Session::setUpPrint(PrintScope scope)
{
    ReportBand *data = report_.findBand(DataBandName);
    if (!data)
        return PrintGap::DataBand;
    ReportComponent *footer = report_.findObject(PageFooterName);
    if (!footer)
        return PrintGap::PageFooter;
    switch (scope) {
    case PrintScope::Listed:
        listed_.setRange(ListQueryDataset::RangeBegin::First, ListQueryDataset::RangeEnd::Last);
        data->datasetName = listed_.userName();
        break;
    case PrintScope::Chosen:
        data->datasetName = chosen_.userName();
        break;
    case PrintScope::Current:
        // Current narrows the listed dataset to the current row alone.
        listed_.setRange(ListQueryDataset::RangeBegin::Current, ListQueryDataset::RangeEnd::Current);
        data->datasetName = listed_.userName();
        break;
    }
    footer->visible = scope != PrintScope::Current;
    return PrintGap::None;
}

} // namespace workplace
