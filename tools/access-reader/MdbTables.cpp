/*
 * Opens an Access file through libmdb, either from a path or from bytes held in memory, and turns
 * its tables into Qt values. Each constructor takes the first HeaderBytes bytes. open then sets
 * the Jet 3 charset and loads the file and its catalog into a Handle that the object owns.
 * tableNames and hasTable walk the user tables in the catalog. readTable reports the columns with
 * their Qt types, then fetches each row, cracks it again into fields and converts each field with
 * fieldValue, throwing DatabaseError on bytes that leave the page or on a walk that runs past the
 * table's row count.
 */
#include "MdbTables.h"

#include "JetCodePage.h"

#include "clock/WallClock.h"
#include "database/DatabaseError.h"

#include <QFile>
#include <QtEndian>

#include <mdbtools.h>

#include <vector>

namespace {

constexpr int JetVersionOffset = 0x14;
constexpr int HeaderBytes = 0x80;

DatabaseError unreadable(const QString &path)
{
    return DatabaseError(DatabaseError::Kind::AccessUnreadable, {.path = path});
}

// Integers of every width widen to qint64; text, memo and any type not listed here become QString.
QMetaType columnType(int mdbType)
{
    switch (mdbType) {
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT:
        return QMetaType::fromType<qint64>();
    case MDB_DATETIME:
        return QMetaType::fromType<QDateTime>();
    case MDB_FLOAT:
    case MDB_DOUBLE:
        return QMetaType::fromType<double>();
    case MDB_BOOL:
        return QMetaType::fromType<bool>();
    case MDB_BINARY:
    case MDB_OLE:
        return QMetaType::fromType<QByteArray>();
    default:
        return QMetaType::fromType<QString>();
    }
}

// The bytes a fixed-width column needs; 0 for the others.
int fixedWidth(int mdbType)
{
    switch (mdbType) {
    case MDB_BYTE:
        return 1;
    case MDB_INT:
        return 2;
    case MDB_LONGINT:
    case MDB_FLOAT:
        return 4;
    case MDB_DOUBLE:
    case MDB_DATETIME:
        return 8;
    default:
        return 0;
    }
}

// libmdb hands out the field's place in its page buffer as the row claims
// it; a damaged row may point anywhere.
bool fitsThePage(const MdbHandle *mdb, const MdbColumn *col, const MdbField &field)
{
    // Uses the smaller of the format's page size and libmdb's buffer size MDB_PGSIZE.
    const qint64 pageSize = qMin<qint64>(mdb->fmt->pg_size, MDB_PGSIZE);
    const qint64 width = fixedWidth(col->col_type);
    // The field must start inside the page, be at least as wide as its type needs, and end inside
    // the page. For example, a 4-byte long integer at start 4090 fits a 4096-byte page, but at
    // start 4093 it does not.
    return field.start >= 0 && field.siz >= width && qint64(field.start) + field.siz <= pageSize;
}

QVariant fieldValue(MdbHandle *mdb, const MdbColumn *col, const MdbField &field, const QString &path)
{
    const QMetaType type = columnType(col->col_type);
    // A yes/no column has no data bytes: its value is the row's null bit.
    if (col->col_type == MDB_BOOL)
        return QVariant(!field.is_null);
    if (field.is_null)
        return QVariant(type);
    if (!fitsThePage(mdb, col, field))
        throw unreadable(path);
    const unsigned char *data = mdb->pg_buf + field.start;
    switch (col->col_type) {
    case MDB_BYTE:
        // A byte is unsigned, while INT and LONGINT are signed little-endian, so the bytes FF FF
        // read as -1.
        return QVariant::fromValue<qint64>(data[0]);
    case MDB_INT:
        return QVariant::fromValue<qint64>(qFromLittleEndian<qint16>(data));
    case MDB_LONGINT:
        return QVariant::fromValue<qint64>(qFromLittleEndian<qint32>(data));
    case MDB_FLOAT:
        return QVariant(double(qFromLittleEndian<float>(data)));
    case MDB_DOUBLE:
        return QVariant(qFromLittleEndian<double>(data));
    case MDB_BINARY:
        return QByteArray(reinterpret_cast<const char *>(data), field.siz);
    case MDB_OLE:
        // Embedded objects live on pages of their own; nothing imported needs them.
        return QVariant(type);
    case MDB_DATETIME: {
        const QDateTime value = WallClock::fromAccessDays(qFromLittleEndian<double>(data)).toDateTime();
        // A day count that gives no valid date becomes a null rather than an invalid QDateTime.
        return value.isValid() ? QVariant(value) : QVariant(type);
    }
    default: {
        // The string libmdb returns belongs to the caller; it is copied into a QString and then
        // released with g_free.
        char *text = mdb_col_to_string(mdb, mdb->pg_buf, field.start, col->col_type, field.siz);
        // An empty field is not a null one: keep the text non-null.
        const QString value = text ? QString::fromUtf8(text) : QStringLiteral("");
        g_free(text);
        return value.isNull() ? QVariant(QStringLiteral("")) : QVariant(value);
    }
    }
}

// Frees the table definition however readTable is left, including by a throw.
struct TableDef {
    MdbTableDef *table;
    ~TableDef() { mdb_free_tabledef(table); }
};

} // namespace

struct MdbTables::Handle {
    MdbHandle *mdb = nullptr;
    ~Handle()
    {
        if (mdb)
            mdb_close(mdb);
    }

    // Compares names case-insensitively, skips system tables and returns the first match, or
    // nullptr when there is none.
    MdbCatalogEntry *findTable(const QString &name) const
    {
        for (guint i = 0; i < mdb->num_catalog; ++i) {
            auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(mdb->catalog, i));
            if (entry->object_type == MDB_TABLE && mdb_is_user_table(entry)
                && QString::fromUtf8(entry->object_name).compare(name, Qt::CaseInsensitive) == 0)
                return entry;
        }
        return nullptr;
    }
};

MdbTables::MdbTables(const QString &path)
    : path_(path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw unreadable(path_);
    // Only the header is read here; libmdb opens the file again by its path in open.
    const QByteArray head = file.read(HeaderBytes);
    file.close();
    open(head);
}

MdbTables::MdbTables(QByteArray contents)
    : path_(QStringLiteral("(memory)")), contents_(std::move(contents))
{
    // The header is cut from the stored bytes, and open then hands contents_ itself to libmdb.
    open(contents_.left(HeaderBytes));
}

void MdbTables::open(const QByteArray &head)
{
    // A header too short to hold the version byte is refused before anything reaches libmdb.
    if (head.size() <= JetVersionOffset)
        throw unreadable(path_);
    // libmdb takes the Jet 3 character set from its environment when it opens
    // a file; this process reads one file, so setting it here touches nothing else.
    if (head.at(JetVersionOffset) == MDB_VER_JET3)
        qputenv("MDB_JET3_CHARSET", jet3Charset(head));
    handle_ = new Handle;
    // contents_ is null only after the path constructor, so it decides between opening the file
    // and opening the buffer.
    handle_->mdb = contents_.isNull() ? mdb_open(QFile::encodeName(path_).constData(), MDB_NOFLAGS)
                                      : mdb_open_buffer(contents_.data(), size_t(contents_.size()), MDB_NOFLAGS);
    if (!handle_->mdb || !mdb_read_catalog(handle_->mdb, MDB_TABLE)) {
        // The constructor throws from here, so ~MdbTables will not run and the Handle must be
        // deleted now; its destructor closes an mdb that opened but whose catalog failed.
        delete handle_;
        handle_ = nullptr;
        throw unreadable(path_);
    }
}

MdbTables::~MdbTables()
{
    delete handle_;
}

QStringList MdbTables::tableNames() const
{
    QStringList names;
    // Every constructor either sets handle_ or throws, so handle_ is never null here.
    MdbHandle *mdb = handle_->mdb;
    for (guint i = 0; i < mdb->num_catalog; ++i) {
        auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(mdb->catalog, i));
        if (entry->object_type == MDB_TABLE && mdb_is_user_table(entry))
            names.append(QString::fromUtf8(entry->object_name));
    }
    return names;
}

bool MdbTables::hasTable(const QString &name) const
{
    return handle_->findTable(name) != nullptr;
}

void MdbTables::readTable(const QString &name, const std::function<void(const QList<AccessColumn> &)> &columns,
                          const std::function<void(const QVariantList &)> &row) const
{
    MdbHandle *mdb = handle_->mdb;
    MdbCatalogEntry *entry = handle_->findTable(name);
    // A table that is missing and one that libmdb cannot read both end in AccessNoTable.
    const TableDef def{entry ? mdb_read_table(entry) : nullptr};
    if (!def.table)
        throw DatabaseError(DatabaseError::Kind::AccessNoTable, {.path = path_, .name = name});
    MdbTableDef *table = def.table;
    // mdb_crack_row fills one field per column the file claims.
    if (table->num_cols > MDB_MAX_COLS || !mdb_read_columns(table) || table->columns->len != table->num_cols)
        throw unreadable(path_);

    QList<AccessColumn> header;
    for (guint i = 0; i < table->num_cols; ++i) {
        auto *col = static_cast<MdbColumn *>(g_ptr_array_index(table->columns, i));
        header.append({QString::fromUtf8(col->name), columnType(col->col_type)});
    }
    // columns is called exactly once, before any row.
    columns(header);

    // mdb_fetch_row walks the data pages; the row it stopped on is then
    // cracked again here, because its bound text cannot tell an empty field
    // from a null one.
    std::vector<MdbField> fields(table->num_cols);
    quint64 rowsRead = 0;
    mdb_rewind_table(table);
    while (mdb_fetch_row(table)) {
        // A damaged page chain can lead the walk in circles.
        if (++rowsRead > table->num_rows)
            throw unreadable(path_);
        int start = 0;
        size_t length = 0;
        // cur_row has already moved past the fetched row, hence the - 1; a row that cannot be
        // located is skipped rather than reported.
        if (mdb_find_row(mdb, int(table->cur_row) - 1, &start, &length) != 0)
            continue;
        // Cleared on each pass so that no field of the previous row carries over.
        std::fill(fields.begin(), fields.end(), MdbField{});
        const int count = mdb_crack_row(table, start, length, fields.data());
        // A row that libmdb cannot crack is skipped.
        if (count < 0)
            continue;
        // Every column starts as a null of its own type, so a column the row gives no field for
        // stays null.
        QVariantList values(header.size());
        for (int i = 0; i < header.size(); ++i)
            values[i] = QVariant(header.at(i).type);
        // Takes at most fields.size() entries even when count claims more, and ignores any field
        // whose colnum is out of range.
        for (int i = 0; i < qMin<int>(count, int(fields.size())); ++i) {
            if (fields[i].colnum < 0 || fields[i].colnum >= int(table->num_cols))
                continue;
            auto *col = static_cast<MdbColumn *>(g_ptr_array_index(table->columns, fields[i].colnum));
            // fieldValue may throw, which ends the table partway through, after earlier rows have
            // already reached row.
            values[fields[i].colnum] = fieldValue(mdb, col, fields[i], path_);
        }
        row(values);
    }
}
