#pragma once

#include <QString>
#include <stdexcept>

// An error of the database layer; its message is shown to the operator as is.
class DatabaseError : public std::runtime_error {
public:
    explicit DatabaseError(const QString &message)
        : std::runtime_error(message.toStdString()), message_(message)
    {
    }
    QString message() const { return message_; }

private:
    QString message_;
};
