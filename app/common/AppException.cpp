/*
 * Builds what() from text() and extracts the text of any caught exception.
 */
#include "common/AppException.h"

const char *AppException::what() const noexcept
{
    // Rebuilt on every call; the pointer stays valid until the next what() on this object.
    m_whatCache = text().toUtf8();
    return m_whatCache.constData();
}

TextFailure::TextFailure(QString text)
    : m_text(std::move(text))
{}

QString exceptionText(const std::exception &error)
{
    if (const auto *own = dynamic_cast<const AppException *>(&error))
        return own->text();
    return QString::fromUtf8(error.what());
}
