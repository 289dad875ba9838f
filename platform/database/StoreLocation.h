#pragma once

#include <QList>
#include <QString>

#include <utility>

// Where the tests are kept: an SQLite file, or a database on a PostgreSQL
// server given as a postgresql:// URI. Whatever names a store (the command
// line's --db, the session) goes through this one reading of the text.
class StoreLocation {
public:
    enum class Kind { File, Server };
    // A server's connection keyword and its value, as libpq names them.
    using Option = std::pair<QString, QString>;

    // A text starting postgresql:// or postgres:// names a server, anything
    // else a file. Throws DatabaseError for a server URI libpq cannot read.
    StoreLocation(const QString &fileOrUri);

    Kind kind() const { return kind_; }
    bool isServer() const { return kind_ == Kind::Server; }
    // The file's absolute path; empty for a server.
    QString path() const { return path_; }
    // What the status bar and the messages call the store: the file's name,
    // or host/database for a server.
    QString name() const;
    // What names the store in the settings: the file's path, or the URI as
    // given with any password taken out of it.
    QString text() const { return text_; }
    // The server's connection keywords from the URI, the password left out:
    // it is used for connecting and kept nowhere else.
    const QList<Option> &options() const { return options_; }
    QString option(const QString &keyword) const;
    QString password() const { return password_; }
    // The password to connect with when the server asks for one and libpq's
    // own sources (PGPASSWORD, ~/.pgpass) have none; text() never shows it.
    void setPassword(const QString &password) { password_ = password; }
    // True when the text read held a password, which text() leaves out.
    bool passwordGiven() const { return passwordGiven_; }

private:
    Kind kind_ = Kind::File;
    QString path_;
    QString text_;
    bool passwordGiven_ = false;
    QList<Option> options_;
    QString password_;
};

// host/database, as a server store is named to the operator: libpq's
// defaults stand in for what is not given (localhost, the user's name).
QString serverStoreName(const QString &host, const QString &database, const QString &user);
