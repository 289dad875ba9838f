#pragma once

#include "database/Database.h"
#include "database/ListQuery.h"
#include "database/ScratchQuery.h"
#include "report/ListQueryDataset.h"
#include "report/Report.h"
#include "report/UserDataset.h"

struct FilterState;

namespace workplace {

// The bands the printing looks for in a template, by name.
extern const QString DataBandName;
extern const QString PageFooterName;

// What a print takes: every listed test, the rows the operator chose (the
// user dataset walks them), or the current row alone without page footer.
enum class PrintScope { Listed, Chosen, Current };

// What a template lacks for printing; None when it can print.
enum class PrintGap { None, DataBand, PageFooter };

// One workplace's data: the database connection, the list query behind the
// grid and the report, the scratch query for one-off statements, and the
// report with the two datasets it reads the list through. The windows and
// the command line work on a session; it shows nothing itself.
class Session {
public:
    explicit Session(const StoreLocation &store);
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    Database &database() { return database_; }
    ListQuery &list() { return list_; }
    ScratchQuery &scratch() { return scratch_; }
    Report &report() { return report_; }
    ListQueryDataset &listedDataset() { return listed_; }
    UserDataset &chosenDataset() { return chosen_; }

    // For work on the connection itself; the queries open it on their own
    // when they need it. Throws DatabaseError.
    void openDatabase();
    // Opens the list on the filter's statement, as the main window lists.
    // Throws DatabaseError.
    void openList(const FilterState &filter);
    // Moves to another store and opens the list there on the filter's
    // statement. When the store cannot be opened, throws DatabaseError and
    // the present store and its list stay as they were.
    void switchStore(const StoreLocation &store, const FilterState &filter);

    // Points the template's data band at the scope's dataset and shows the
    // page footer unless a single row is printed. Changes nothing when the
    // template lacks one of them.
    PrintGap setUpPrint(PrintScope scope);

private:
    Database database_;
    ListQuery list_;
    ScratchQuery scratch_;
    Report report_;
    ListQueryDataset listed_;
    UserDataset chosen_;
};

} // namespace workplace
