#pragma once

#include <QString>
#include <stdexcept>

// An error of the report engine; its message is meant for the operator.
class ReportError : public std::runtime_error {
public:
    explicit ReportError(const QString &message)
        : std::runtime_error(message.toStdString()), message_(message)
    {
    }
    QString message() const { return message_; }

private:
    QString message_;
};
