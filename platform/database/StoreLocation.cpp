#include "database/StoreLocation.h"

#include "database/DatabaseError.h"

#include <QFileInfo>

#include <libpq-fe.h>

namespace {

bool isServerUri(const QString &text)
{
    return text.startsWith(QLatin1StringView("postgresql://")) || text.startsWith(QLatin1StringView("postgres://"));
}

} // namespace

StoreLocation::StoreLocation(const QString &fileOrUri)
{
    if (!isServerUri(fileOrUri)) {
        path_ = QFileInfo(fileOrUri).absoluteFilePath();
        return;
    }
    kind_ = Kind::Server;
    // libpq reads its own URIs (percent escapes, several hosts, query
    // parameters), so the keywords it connects with are the ones taken here.
    char *error = nullptr;
    PQconninfoOption *parsed = PQconninfoParse(fileOrUri.toUtf8().constData(), &error);
    if (!parsed) {
        // No message from libpq means it ran out of memory.
        const QString reason = error ? QString::fromUtf8(error).trimmed() : QString();
        PQfreemem(error);
        throw DatabaseError(DatabaseError::Kind::BadServerAddress, {.path = fileOrUri, .detail = reason});
    }
    for (const PQconninfoOption *o = parsed; o->keyword; ++o) {
        if (!o->val)
            continue;
        const QString keyword = QString::fromUtf8(o->keyword);
        const QString value = QString::fromUtf8(o->val);
        if (keyword == QLatin1StringView("password"))
            password_ = value;
        else
            options_.append({keyword, value});
    }
    PQconninfoFree(parsed);
}

QString StoreLocation::option(const QString &keyword) const
{
    for (const Option &o : options_)
        if (o.first == keyword)
            return o.second;
    return {};
}

QString StoreLocation::name() const
{
    if (!isServer())
        return QFileInfo(path_).fileName();
    return serverStoreName(option(QStringLiteral("host")), option(QStringLiteral("dbname")),
                           option(QStringLiteral("user")));
}

QString serverStoreName(const QString &host, const QString &database, const QString &user)
{
    return (host.isEmpty() ? QStringLiteral("localhost") : host) + QLatin1Char('/')
        + (database.isEmpty() ? user : database);
}
