#include "database/AccessReader.h"

#include "database/DatabaseError.h"
#include "database/TestRowColumns.h"

#include <QDateTime>
#include <QFile>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <mdbtools.h>

namespace {

constexpr char SqliteMagic[] = "SQLite format 3";  // followed by a NUL
constexpr char JetMagic[] = "Standard Jet DB";     // at offset 4, then a NUL
constexpr int JetVersionOffset = 0x14;

QString unreadableMessage(const QString &path)
{
    return QStringLiteral("Не удаётся прочитать файл Access \"%1\"").arg(path);
}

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

QVariant fieldValue(MdbHandle *mdb, const MdbColumn *col, const MdbField &field)
{
    const QMetaType type = columnType(col->col_type);
    // A yes/no column has no data bytes: its value is the row's null bit.
    if (col->col_type == MDB_BOOL)
        return QVariant(!field.is_null);
    if (field.is_null)
        return QVariant(type);
    const unsigned char *data = mdb->pg_buf + field.start;
    switch (col->col_type) {
    case MDB_BYTE:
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
        const QDateTime value = accessDateTime(qFromLittleEndian<double>(data));
        return value.isValid() ? QVariant(value) : QVariant(type);
    }
    default: {
        char *text = mdb_col_to_string(mdb, mdb->pg_buf, field.start, col->col_type, field.siz);
        // An empty field is not a null one: keep the text non-null.
        const QString value = text ? QString::fromUtf8(text) : QStringLiteral("");
        g_free(text);
        return value.isNull() ? QVariant(QStringLiteral("")) : QVariant(value);
    }
    }
}

} // namespace

// The fraction is the time of day also before the epoch, so it is taken
// without its sign; rounding to the second may carry into the next day.
QDateTime accessDateTime(double days)
{
    if (!std::isfinite(days))
        return {};
    const double wholeDays = std::trunc(days);
    qint64 seconds = std::llround(std::fabs(days - wholeDays) * 86400.0);
    qint64 dayCount = static_cast<qint64>(wholeDays);
    if (seconds >= 86400) {
        seconds -= 86400;
        ++dayCount;
    }
    const QDate date = QDate(1899, 12, 30).addDays(dayCount);
    if (!date.isValid())
        return {};
    return testcolumns::wallClock(date, QTime(0, 0).addSecs(static_cast<int>(seconds)));
}

ExchangeFileKind detectFileKind(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return ExchangeFileKind::Unknown;
    const QByteArray head = file.read(32);
    if (head.startsWith(QByteArray(SqliteMagic, sizeof SqliteMagic)))
        return ExchangeFileKind::Sqlite;
    if (head.size() > JetVersionOffset && head.mid(0, 4) == QByteArray("\x00\x01\x00\x00", 4)
        && head.mid(4, sizeof JetMagic) == QByteArray(JetMagic, sizeof JetMagic)) {
        switch (head.at(JetVersionOffset)) {
        case MDB_VER_JET3:
            return ExchangeFileKind::Jet3;
        case MDB_VER_JET4:
            return ExchangeFileKind::Jet4;
        default:
            break;
        }
    }
    return ExchangeFileKind::Unknown;
}

int AccessTable::columnIndex(const QString &name) const
{
    for (int i = 0; i < columns.size(); ++i) {
        if (columns.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

struct AccessReader::Impl {
    QString path;
    MdbHandle *mdb = nullptr;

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

AccessReader::AccessReader(const QString &path)
    : d(new Impl)
{
    d->path = path;
    const ExchangeFileKind kind = detectFileKind(path);
    if (kind != ExchangeFileKind::Jet3 && kind != ExchangeFileKind::Jet4) {
        delete d;
        throw DatabaseError(unreadableMessage(path));
    }
    d->mdb = mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS);
    if (!d->mdb || !mdb_read_catalog(d->mdb, MDB_TABLE)) {
        if (d->mdb)
            mdb_close(d->mdb);
        delete d;
        throw DatabaseError(unreadableMessage(path));
    }
}

AccessReader::~AccessReader()
{
    mdb_close(d->mdb);
    delete d;
}

QStringList AccessReader::tableNames() const
{
    QStringList names;
    for (guint i = 0; i < d->mdb->num_catalog; ++i) {
        auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(d->mdb->catalog, i));
        if (entry->object_type == MDB_TABLE && mdb_is_user_table(entry))
            names.append(QString::fromUtf8(entry->object_name));
    }
    return names;
}

bool AccessReader::hasTable(const QString &name) const
{
    return d->findTable(name) != nullptr;
}

AccessTable AccessReader::readTable(const QString &name) const
{
    MdbCatalogEntry *entry = d->findTable(name);
    MdbTableDef *table = entry ? mdb_read_table(entry) : nullptr;
    if (!table)
        throw DatabaseError(QStringLiteral("В файле \"%1\" нет таблицы %2").arg(d->path, name));
    if (!mdb_read_columns(table)) {
        mdb_free_tabledef(table);
        throw DatabaseError(unreadableMessage(d->path));
    }

    AccessTable result;
    for (guint i = 0; i < table->num_cols; ++i) {
        auto *col = static_cast<MdbColumn *>(g_ptr_array_index(table->columns, i));
        result.columns.append({QString::fromUtf8(col->name), columnType(col->col_type)});
    }

    // mdb_fetch_row walks the data pages; the row it stopped on is then
    // cracked again here, because its bound text cannot tell an empty field
    // from a null one.
    MdbField fields[MDB_MAX_COLS];
    mdb_rewind_table(table);
    while (mdb_fetch_row(table)) {
        int start = 0;
        size_t length = 0;
        if (mdb_find_row(d->mdb, int(table->cur_row) - 1, &start, &length) != 0)
            continue;
        std::memset(fields, 0, sizeof fields);
        const int count = mdb_crack_row(table, start, length, fields);
        if (count < 0)
            continue;
        QVariantList row(result.columns.size());
        for (int i = 0; i < result.columns.size(); ++i)
            row[i] = QVariant(result.columns.at(i).type);
        for (int i = 0; i < count; ++i) {
            if (fields[i].colnum < 0 || fields[i].colnum >= int(table->num_cols))
                continue;
            auto *col = static_cast<MdbColumn *>(g_ptr_array_index(table->columns, fields[i].colnum));
            row[fields[i].colnum] = fieldValue(d->mdb, col, fields[i]);
        }
        result.rows.append(row);
    }
    mdb_free_tabledef(table);
    return result;
}
