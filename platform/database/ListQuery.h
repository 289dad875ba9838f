#pragma once

#include "database/ListSearch.h"
#include "database/TestRow.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class Database;
class ListStream;

// The list query behind the grid, the report and the appending of downloaded
// tests. Opening takes a snapshot of the row keys (Counter) in list order and
// fetches a row's fields only when asked, so a million rows open quickly and
// in little memory. Bookmarks are Counter values.
class ListQuery : public QObject {
    Q_OBJECT
public:
    explicit ListQuery(Database &database, QObject *parent = nullptr);
    ~ListQuery() override;

    // The statement in the Jet dialect, as given (several lines allowed).
    void setStatement(const QString &jetStatement);
    QString statement() const;

    // Opens the database first when it is not open. Throws DatabaseError
    // (the list stays closed); the cursor goes to the first row.
    void open();
    void close();
    bool isOpen() const;

    int recordCount() const;
    // 1-based position of the current row; -1 when there is none.
    int recNo() const;
    void setRecNo(int recNo);

    // 0-based. Fetched on demand in small cached blocks; a row that cannot
    // be read (the database went away) reads empty apart from its Counter.
    TestRow row(int index) const;
    qint64 bookmark(int index) const;             // Counter of the row
    // The list's statement read afresh from `index` on, in its order; see
    // ListReader for reading rows that way. Throws DatabaseError.
    std::unique_ptr<ListStream> streamFrom(int index) const;
    int indexOfBookmark(qint64 bookmark) const;   // -1 when not listed
    void gotoBookmark(qint64 bookmark);

    // The first row after index `after` (-1: from the top) whose shown texts
    // match, found by a query over the list's own filter; -1 when none does,
    // nullopt when keepSearching stopped the search. Throws DatabaseError.
    std::optional<int> findNext(int after, const TextSearch &search, const KeepSearching &keepSearching = {}) const;

    // Appends a row (Counter assigned by the database) at the end of the
    // snapshot; the row is in the file when this returns. Returns its Counter.
    qint64 append(const TestRow &row);
    // Rows another writer on the same connection appended to the file, in
    // this order, join the end of the snapshot like appended ones. Ignored
    // while the list is closed (it reads them when it opens).
    void adoptAppended(const std::vector<qint64> &counters);
    // Deletes the rows from the file and from the snapshot.
    void deleteRows(const QList<qint64> &bookmarks);

    // While disabled, views do not follow the cursor or appended rows:
    // dataReset and rowsAppended are held back and become one dataReset
    // (and an afterScroll) when the last enableControls() comes. Calls nest.
    // afterScroll is always emitted; its handlers look at controlsDisabled().
    void disableControls();
    void enableControls();
    bool controlsDisabled() const;

signals:
    void afterScroll();          // the current row changed
    void dataReset();            // opened, closed, or rows deleted: views reload
    void rowsAppended(int first, int last);

private:
    void notifyReset();

    struct Impl;
    Impl *d;
};
