#pragma once

#include <QString>

#include <exception>

// Base of every error this program raises on purpose. `text()` is exactly what
// callers show or put behind their own prefix.
class AppException : public std::exception
{
public:
    ~AppException() override = default;
    virtual QString text() const = 0;
    const char *what() const noexcept override;

protected:
    mutable QByteArray m_whatCache;
};

// An operation that "fails with a text": the text is carried unchanged.
class TextFailure : public AppException
{
public:
    explicit TextFailure(QString text);
    QString text() const override { return m_text; }

private:
    QString m_text;
};

// Text of any exception caught at a layer boundary: our own text where there is
// one, the standard message otherwise.
QString exceptionText(const std::exception &error);
