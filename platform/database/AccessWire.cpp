/*
 * Encodes and decodes, through QDataStream at a fixed version, the two answers the reader process
 * gives: a list of table names, or a table as a column header, then tagged rows, then an end tag.
 * The writer either calls writeTableNames alone or calls writeColumns, writeRow for each row, and
 * writeEnd, all on one stream. Reader checks the stream status after every read and throws the
 * unreadable-file error on any failure. Both read functions require the bytes to end exactly where
 * the answer does.
 */
#include "database/AccessWire.h"

#include "database/DatabaseError.h"

#include <QDateTime>

namespace {

constexpr quint32 NamesMagic = 0x504d414e;  // "PMAN"
constexpr quint32 TableMagic = 0x504d4154;  // "PMAT"
constexpr QDataStream::Version WireVersion = QDataStream::Qt_6_0;
// Jet allows 255 columns; anything claiming more is not a table we import.
constexpr qint32 MaxColumns = 255;
constexpr qint32 MaxNames = 100000;

enum class Tag : quint8 { EndOfTable = 0, Row = 1 };
enum class Kind : quint8 { Null = 0, Integer, Double, DateTime, Bool, Bytes, Text };

// A column's type goes on the wire as its index in this list, so writer and reader share this
// order and it must not change.
const QList<QMetaType> &columnTypes()
{
    static const QList<QMetaType> types{QMetaType::fromType<QString>(), QMetaType::fromType<qint64>(),
                                        QMetaType::fromType<double>(), QMetaType::fromType<QDateTime>(),
                                        QMetaType::fromType<bool>(), QMetaType::fromType<QByteArray>()};
    return types;
}

Kind kindOf(const QVariant &value)
{
    if (value.isNull())
        return Kind::Null;
    switch (value.typeId()) {
    case QMetaType::LongLong:
        return Kind::Integer;
    case QMetaType::Double:
        return Kind::Double;
    case QMetaType::QDateTime:
        return Kind::DateTime;
    case QMetaType::Bool:
        return Kind::Bool;
    case QMetaType::QByteArray:
        return Kind::Bytes;
    default:
        return Kind::Text;
    }
}

class Reader {
public:
    Reader(const QByteArray &bytes, const QString &path)
        : in_(bytes), path_(path)
    {
        in_.setVersion(WireVersion);
    }

    template <typename T> T next()
    {
        T value{};
        in_ >> value;
        // Reading past the end sets the stream's status, so a short stream fails at the first read
        // that overruns it.
        check();
        return value;
    }

    void expectMagic(quint32 magic)
    {
        if (next<quint32>() != magic)
            fail();
    }

    void expectEnd()
    {
        if (!in_.atEnd())
            fail();
    }

    void check()
    {
        if (in_.status() != QDataStream::Ok)
            fail();
    }

    [[noreturn]] void fail() const { throw DatabaseError(DatabaseError::Kind::AccessUnreadable, {.path = path_}); }

private:
    QDataStream in_;
    QString path_;
};

QVariant readValue(Reader &in, QMetaType columnType)
{
    const auto kind = Kind(in.next<quint8>());
    switch (kind) {
    case Kind::Null:
        return QVariant(columnType);
    case Kind::Integer:
        return QVariant::fromValue(in.next<qint64>());
    case Kind::Double:
        return QVariant(in.next<double>());
    case Kind::DateTime: {
        const auto value = in.next<QDateTime>();
        if (!value.isValid())
            in.fail();
        return value;
    }
    case Kind::Bool:
        return QVariant(in.next<bool>());
    case Kind::Bytes:
        return QVariant(in.next<QByteArray>());
    case Kind::Text: {
        const auto text = in.next<QString>();
        // A null string read back is turned into an empty one, so a Text value never holds a null
        // QString.
        return text.isNull() ? QVariant(QStringLiteral("")) : QVariant(text);
    }
    }
    // Reached for a kind byte outside the enumeration.
    in.fail();
}

} // namespace

namespace accesswire {

void writeTableNames(QDataStream &out, const QStringList &names)
{
    out.setVersion(WireVersion);
    out << NamesMagic << qint32(names.size());
    for (const QString &name : names)
        out << name;
}

void writeColumns(QDataStream &out, const QList<AccessColumn> &columns)
{
    out.setVersion(WireVersion);
    out << TableMagic << qint32(columns.size());
    for (const AccessColumn &column : columns)
        out << column.name << quint8(columnTypes().indexOf(column.type));
}

void writeRow(QDataStream &out, const QVariantList &row)
{
    // No version is set here: the stream keeps the one writeColumns set. Each row must carry
    // exactly one value per column, because no count precedes its values.
    out << quint8(Tag::Row);
    for (const QVariant &value : row) {
        const Kind kind = kindOf(value);
        out << quint8(kind);
        switch (kind) {
        case Kind::Null:
            break;
        case Kind::Integer:
            out << value.toLongLong();
            break;
        case Kind::Double:
            out << value.toDouble();
            break;
        case Kind::DateTime:
            out << value.toDateTime();
            break;
        case Kind::Bool:
            out << value.toBool();
            break;
        case Kind::Bytes:
            out << value.toByteArray();
            break;
        case Kind::Text:
            out << value.toString();
            break;
        }
    }
}

void writeEnd(QDataStream &out)
{
    out << quint8(Tag::EndOfTable);
}

QStringList readTableNames(const QByteArray &bytes, const QString &path)
{
    Reader in(bytes, path);
    in.expectMagic(NamesMagic);
    const auto count = in.next<qint32>();
    // A negative or implausible count is refused before any name is read.
    if (count < 0 || count > MaxNames)
        in.fail();
    QStringList names;
    for (qint32 i = 0; i < count; ++i)
        names.append(in.next<QString>());
    in.expectEnd();
    return names;
}

AccessTable readTable(const QByteArray &bytes, const QString &path)
{
    Reader in(bytes, path);
    in.expectMagic(TableMagic);
    const auto count = in.next<qint32>();
    if (count < 0 || count > MaxColumns)
        in.fail();
    AccessTable table;
    for (qint32 i = 0; i < count; ++i) {
        const auto name = in.next<QString>();
        const auto type = in.next<quint8>();
        // Rejects a type index past the list, including the 255 written for an unknown type.
        if (type >= columnTypes().size())
            in.fail();
        table.columns.append({name, columnTypes().at(type)});
    }
    for (;;) {
        // Rows carry no count; the loop ends only at the end tag, and any other tag byte is
        // refused.
        const auto tag = Tag(in.next<quint8>());
        if (tag == Tag::EndOfTable)
            break;
        if (tag != Tag::Row)
            in.fail();
        QVariantList row;
        row.reserve(count);
        for (const AccessColumn &column : std::as_const(table.columns))
            row.append(readValue(in, column.type));
        table.rows.append(row);
    }
    // Bytes after the end tag mean the stream is not a single answer.
    in.expectEnd();
    return table;
}

} // namespace accesswire
