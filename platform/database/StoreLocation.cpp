/*
 * Reads a store's text as either a file path, made absolute, or a PostgreSQL URI parsed by libpq
 * into keyword/value options. The password is kept apart from those options and stripped from the
 * text shown and saved. name() builds the shown name from the path, or from the host, dbname and
 * user options.
 */
#include "database/StoreLocation.h"

#include "database/DatabaseError.h"

#include <QFileInfo>
#include <QStringList>

#include <algorithm>

#include <libpq-fe.h>

namespace {

bool isServerUri(const QString &text)
{
    return text.startsWith(QLatin1StringView("postgresql://")) || text.startsWith(QLatin1StringView("postgres://"));
}

// The URI with the password of its user part and any password parameter
// removed; the rest stays as written.
QString uriWithoutPassword(const QString &uri)
{
    const qsizetype start = uri.indexOf(QLatin1StringView("://")) + 3;
    qsizetype end = uri.size();
    for (const QChar stop : {QLatin1Char('/'), QLatin1Char('?')}) {
        const qsizetype at = uri.indexOf(stop, start);
        if (at >= 0)
            end = std::min(end, at);
    }
    QString authority = uri.mid(start, end - start);
    // The last @ is taken as the user part's end and only a colon before it counts: u:pw@h:5432
    // becomes u@h:5432, while h:5432 with no @ is left alone.
    const qsizetype userEnd = authority.lastIndexOf(QLatin1Char('@'));
    const qsizetype colon = authority.indexOf(QLatin1Char(':'));
    if (userEnd >= 0 && colon >= 0 && colon < userEnd)
        authority.remove(colon, userEnd - colon);
    QString rest = uri.mid(end);
    const qsizetype query = rest.indexOf(QLatin1Char('?'));
    if (query >= 0) {
        QStringList kept;
        // A parameter's name is its text before the first =; dropping password leaves
        // ?sslmode=require, and a query holding only password loses its ? as well.
        for (const QString &parameter : rest.mid(query + 1).split(QLatin1Char('&'))) {
            if (parameter.section(QLatin1Char('='), 0, 0) != QLatin1StringView("password"))
                kept.append(parameter);
        }
        rest = rest.left(query) + (kept.isEmpty() ? QString() : QLatin1Char('?') + kept.join(QLatin1Char('&')));
    }
    return uri.left(start) + authority + rest;
}

} // namespace

StoreLocation::StoreLocation(const QString &fileOrUri)
{
    if (!isServerUri(fileOrUri)) {
        path_ = QFileInfo(fileOrUri).absoluteFilePath();
        text_ = path_;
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
        // The message shows the address, but not a password typed into it.
        throw DatabaseError(DatabaseError::Kind::BadServerAddress,
                            {.path = uriWithoutPassword(fileOrUri), .detail = reason});
    }
    // The option array ends at an entry with a null keyword; entries with no value are skipped.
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
    // An empty password in the URI counts as none given.
    passwordGiven_ = !password_.isEmpty();
    text_ = uriWithoutPassword(fileOrUri);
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
    // An empty host reads as localhost and an empty database as the user's name; with database and
    // user both empty the name ends in a bare slash.
    return (host.isEmpty() ? QStringLiteral("localhost") : host) + QLatin1Char('/')
        + (database.isEmpty() ? user : database);
}
