/*
 * Keeps a snapshot of the list statement's Counter keys and serves rows on demand. open() reads
 * the keys through the translated key select, and row() fetches blocks of 64 consecutive positions
 * by Counter, keeping recent blocks in a cache. append, adoptAppended and deleteRows change the
 * file and then update the snapshot and cache. Every reset or append notice passes through the
 * disable depth, so views hear one dataReset once the last enableControls() comes.
 */
#include "database/ListQuery.h"

#include "database/Database.h"
#include "database/DatabaseError.h"
#include "database/JetTranslator.h"
#include "database/KeySnapshot.h"
#include "database/ServerConnection.h"
#include "database/ListStream.h"
#include "database/SqlDialect.h"
#include "database/TestRowColumns.h"

#include <QCache>
#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <vector>

namespace {

// Rows are fetched in blocks of consecutive list positions, one query per
// block; a screenful of the grid touches one or two blocks.
constexpr int blockSize = 64;
// At most 32 blocks of 64 rows, that is 2048 rows, stay cached; QCache evicts the rest.
constexpr int cachedBlocks = 32;
// Keeps the statements of a deletion well inside SQLite's variable limits.
constexpr int deleteChunk = 500;

// Joins the keys in [first, last) with commas, for example 3,7,9. An empty range gives an empty
// list.
QString keyList(const qint64 *first, const qint64 *last)
{
    QString list;
    for (const qint64 *k = first; k != last; ++k) {
        if (!list.isEmpty())
            list += QLatin1Char(',');
        list += QString::number(*k);
    }
    return list;
}

} // namespace

struct ListQuery::Impl {
    explicit Impl(Database &db)
        : database(db)
    {
    }

    Database &database;
    QString statement;
    bool open = false;
    std::vector<qint64> keys;
    // Rows appended since the list opened: listed whether or not the
    // statement's filter takes them.
    std::vector<qint64> appended;
    // Always -1 or a valid index into keys; every change to keys re-clamps it.
    int current = -1; // 0-based; -1 with no rows
    // The count of disableControls() calls not yet matched; resetPending records a notice held
    // back meanwhile.
    int disableDepth = 0;
    bool resetPending = false;
    // Mutable so that the const row() can fill it. The cache owns the lists and deletes each one
    // it evicts.
    mutable QCache<int, QList<TestRow>> blocks{cachedBlocks};

    // Like the connection it stands for, the list opens the database when
    // the database is not open yet.
    QSqlDatabase connection() const
    {
        database.open();
        return database.connection();
    }

    // Block `number` covers positions number*64 up to 64 more, clipped at the snapshot's end.
    // Block 2 of 150 keys, for instance, holds positions 128 to 149.
    const QList<TestRow> *block(int number) const
    {
        if (const QList<TestRow> *cached = blocks.object(number))
            return cached;
        const size_t first = size_t(number) * blockSize;
        const size_t last = std::min(keys.size(), first + blockSize);
        QSqlQuery query(connection());
        query.setForwardOnly(true);
        if (!query.exec(QStringLiteral("SELECT %1 FROM Tests WHERE Counter IN (%2)")
                            .arg(testcolumns::selectList(),
                                 keyList(keys.data() + first, keys.data() + last))))
            throw statementFailed(query.lastError());
        // IN returns rows in any order, so they are matched back to positions by Counter.
        QHash<qint64, TestRow> found;
        while (query.next()) {
            const TestRow row = testcolumns::rowFromRecord(query.record());
            found.insert(row.counter, row);
        }
        auto *rows = new QList<TestRow>;
        rows->reserve(qsizetype(last - first));
        for (size_t i = first; i < last; ++i) {
            // A key whose row is no longer in Tests yields a default row that still carries its
            // Counter.
            TestRow row = found.value(keys[i]);
            row.counter = keys[i];
            rows->append(row);
        }
        // row() reads the returned pointer at once, before any other insert could evict it.
        blocks.insert(number, rows);
        return rows;
    }
};

ListQuery::ListQuery(Database &database, QObject *parent)
    : QObject(parent)
    , d(new Impl(database))
{
}

ListQuery::~ListQuery()
{
    delete d;
}

void ListQuery::setStatement(const QString &jetStatement)
{
    d->statement = jetStatement;
}

QString ListQuery::statement() const
{
    return d->statement;
}

void ListQuery::open()
{
    // Closing first means a failing key read throws with the list already closed.
    close();
    const QString sql = jet::keySelect(d->statement, d->database.dialect());
    d->keys = readKeys(d->connection(), sql);
    d->open = true;
    d->current = d->keys.empty() ? -1 : 0;
    notifyReset();
    emit afterScroll();
}

void ListQuery::close()
{
    if (!d->open)
        return;
    d->open = false;
    d->keys.clear();
    // Gives back the memory of a large snapshot, which clear() alone keeps.
    d->keys.shrink_to_fit();
    d->appended.clear();
    d->blocks.clear();
    d->current = -1;
    notifyReset();
}

bool ListQuery::isOpen() const
{
    return d->open;
}

int ListQuery::recordCount() const
{
    return int(d->keys.size());
}

int ListQuery::recNo() const
{
    return d->current < 0 ? -1 : d->current + 1;
}

void ListQuery::setRecNo(int recNo)
{
    if (d->keys.empty())
        return;
    // Out-of-range positions clamp: 0 or less goes to the first row, and anything beyond the count
    // goes to the last.
    const int index = std::clamp(recNo, 1, recordCount()) - 1;
    if (index == d->current)
        return;
    d->current = index;
    emit afterScroll();
}

TestRow ListQuery::row(int index) const
{
    if (index < 0 || size_t(index) >= d->keys.size())
        return {};
    try {
        // Index 130, for example, is position 2 of block 2.
        return d->block(index / blockSize)->at(index % blockSize);
    } catch (const DatabaseError &) {
        // Views ask for rows while painting, where an exception cannot
        // travel; the row reads empty until the database answers again.
        TestRow row;
        row.counter = d->keys[size_t(index)];
        return row;
    }
}

std::unique_ptr<ListStream> ListQuery::streamFrom(int index) const
{
    if (!d->open)
        throw DatabaseError(DatabaseError::Kind::ListNotOpen);
    return std::make_unique<ListStream>(d->connection(), d->statement, index);
}

qint64 ListQuery::bookmark(int index) const
{
    if (index < 0 || size_t(index) >= d->keys.size())
        return 0;
    return d->keys[size_t(index)];
}

int ListQuery::indexOfBookmark(qint64 bookmark) const
{
    const auto it = std::find(d->keys.begin(), d->keys.end(), bookmark);
    return it == d->keys.end() ? -1 : int(it - d->keys.begin());
}

void ListQuery::gotoBookmark(qint64 bookmark)
{
    const int index = indexOfBookmark(bookmark);
    if (index >= 0)
        setRecNo(index + 1);
}

std::optional<int> ListQuery::findNext(int after, const TextSearch &search, const KeepSearching &keepSearching) const
{
    // A closed list returns an engaged -1, which callers read as "no match", not as a stopped
    // search.
    if (!d->open)
        return -1;
    std::optional<std::vector<qint64>> found = matchingKeys(d->connection(), d->statement, search, keepSearching);
    if (!found)
        return std::nullopt;
    std::vector<qint64> &matches = *found;
    bool appendedMatch = false;
    // Appended rows need not pass the statement's filter, so each one after `after` is matched
    // against its shown texts.
    for (qint64 key : d->appended) {
        const int index = indexOfBookmark(key);
        if (index > after && rowMatches(row(index), search)) {
            matches.push_back(key);
            appendedMatch = true;
        }
    }
    if (appendedMatch)
        std::sort(matches.begin(), matches.end());
    if (matches.empty())
        return -1;
    // With `after` at -1 the scan starts at position 0. The first snapshot position whose key
    // matched wins, so the result follows list order.
    for (size_t i = size_t(std::max(after + 1, 0)); i < d->keys.size(); ++i) {
        if (std::binary_search(matches.begin(), matches.end(), d->keys[i]))
            return int(i);
    }
    return -1;
}

qint64 ListQuery::append(const TestRow &row)
{
    if (!d->open)
        throw DatabaseError(DatabaseError::Kind::ListNotOpen);
    QSqlQuery query(d->connection());
    const SqlDialect &dialect = d->database.dialect();
    // File stores report the key through lastInsertId instead.
    const bool returnsKey = !dialect.isFileStore();
    // A server gives the new Counter back from the INSERT itself.
    query.prepare(dialect.insert(teststable::tableName, teststable::carriedColumns())
                  + (returnsKey ? QStringLiteral(" RETURNING Counter") : QString()));
    for (const QVariant &value : testcolumns::carriedValues(row))
        query.addBindValue(value);
    if (!query.exec())
        throw statementFailed(query.lastError());
    const qint64 counter = returnsKey && query.next() ? query.value(0).toLongLong() : query.lastInsertId().toLongLong();
    const int last = recordCount();
    d->keys.push_back(counter);
    d->appended.push_back(counter);
    // The block holding the new position was built without it, so it is dropped and refetched with
    // the new key.
    d->blocks.remove(last / blockSize);
    d->current = last;
    // While controls are disabled the append becomes one pending dataReset; afterScroll is sent
    // regardless.
    if (d->disableDepth > 0)
        d->resetPending = true;
    else
        emit rowsAppended(last, last);
    emit afterScroll();
    return counter;
}

void ListQuery::adoptAppended(const std::vector<qint64> &counters)
{
    if (!d->open || counters.empty())
        return;
    const int first = recordCount();
    d->keys.insert(d->keys.end(), counters.begin(), counters.end());
    d->appended.insert(d->appended.end(), counters.begin(), counters.end());
    // Only the block holding the first new position can already be cached; later blocks did not
    // exist yet.
    d->blocks.remove(first / blockSize);
    d->current = recordCount() - 1;
    if (d->disableDepth > 0)
        d->resetPending = true;
    else
        emit rowsAppended(first, d->current);
    emit afterScroll();
}

void ListQuery::deleteRows(const QList<qint64> &bookmarks)
{
    if (bookmarks.isEmpty())
        return;
    QSqlDatabase db = d->connection();
    // All chunks commit together or none do, so the snapshot is never trimmed for rows still in
    // the file.
    if (!db.transaction())
        throw statementFailed(db.lastError());
    // 1200 bookmarks, for example, run as chunks of 500, 500 and 200.
    for (qsizetype i = 0; i < bookmarks.size(); i += deleteChunk) {
        const qsizetype n = std::min<qsizetype>(deleteChunk, bookmarks.size() - i);
        QSqlQuery query(db);
        if (!query.exec(QStringLiteral("DELETE FROM Tests WHERE Counter IN (%1)")
                            .arg(keyList(bookmarks.constData() + i, bookmarks.constData() + i + n)))) {
            const QSqlError error = query.lastError();
            // The failed query is finished before rollback so that it no longer holds the
            // connection.
            query.finish();
            db.rollback();
            throw statementFailed(error);
        }
    }
    // On a server the change notice is sent inside the same transaction and is rolled back with
    // it.
    if (serverconnection::isServer(db)) {
        QSqlQuery notice(db);
        if (!notice.exec(QString::fromLatin1(serverconnection::notifyChanges))) {
            const QSqlError error = notice.lastError();
            notice.finish();
            db.rollback();
            throw statementFailed(error);
        }
    }
    if (!db.commit()) {
        const QSqlError error = db.lastError();
        db.rollback();
        throw statementFailed(error);
    }
    // The snapshot and appended keys lose the rows only after the commit succeeds. Every block is
    // dropped because positions shift.
    const QSet<qint64> gone(bookmarks.cbegin(), bookmarks.cend());
    std::erase_if(d->keys, [&gone](qint64 key) { return gone.contains(key); });
    std::erase_if(d->appended, [&gone](qint64 key) { return gone.contains(key); });
    d->blocks.clear();
    // The cursor keeps its position number, clamped to the new last row; with no rows left it is
    // -1.
    d->current = d->keys.empty() ? -1 : std::min(std::max(d->current, 0), recordCount() - 1);
    notifyReset();
    emit afterScroll();
}

void ListQuery::disableControls()
{
    ++d->disableDepth;
}

void ListQuery::enableControls()
{
    // An enableControls() without a matching disable is ignored, so the depth never goes negative.
    if (d->disableDepth == 0)
        return;
    // Only the outermost enable flushes. Any number of held-back notices become a single dataReset
    // followed by afterScroll.
    if (--d->disableDepth == 0 && d->resetPending) {
        d->resetPending = false;
        emit dataReset();
        emit afterScroll();
    }
}

bool ListQuery::controlsDisabled() const
{
    return d->disableDepth > 0;
}

void ListQuery::notifyReset()
{
    // Used by open, close and deleteRows, so each of them is held back the same way while controls
    // are disabled.
    if (d->disableDepth > 0)
        d->resetPending = true;
    else
        emit dataReset();
}
