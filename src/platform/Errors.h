#pragma once
// Errors that end an event handler and reach the operator through the error box.
// Handlers do not catch them; the event guard (Guard.h) does.

#include <QString>
#include <stdexcept>

class ZovError : public std::runtime_error {
public:
    explicit ZovError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// A text that is no number, no integer or no date.
class ConvertError : public ZovError {
public:
    using ZovError::ZovError;
};

// Anything the database layer refuses: connection, login, statement, missing field.
class DbError : public ZovError {
public:
    using ZovError::ZovError;
};
