/*
 * Redirects standard output and error into temporary files between construction and finish, then
 * restores the saved descriptors and answers the stdout text followed by the stderr text.
 */
#include "support/ConsoleCapture.h"

#include <cstdio>

#include <unistd.h>

namespace test_support {

ConsoleCapture::ConsoleCapture()
{
    begin(m_out, STDOUT_FILENO);
    begin(m_err, STDERR_FILENO);
}

ConsoleCapture::~ConsoleCapture()
{
    finish();
}

void ConsoleCapture::begin(Redirect &redirect, int stream)
{
    if (!redirect.file.open())
        return;
    // Flushing the C streams first keeps text buffered earlier out of the file.
    std::fflush(nullptr);
    redirect.stream = stream;
    redirect.saved = ::dup(stream);
    ::dup2(redirect.file.handle(), stream);
}

QString ConsoleCapture::end(Redirect &redirect)
{
    if (redirect.saved < 0)
        return {};
    std::fflush(nullptr);
    ::dup2(redirect.saved, redirect.stream);
    ::close(redirect.saved);
    redirect.saved = -1;
    redirect.file.seek(0);
    return QString::fromUtf8(redirect.file.readAll());
}

QString ConsoleCapture::finish()
{
    // Later calls, including the destructor's, answer the first result.
    if (!m_finished) {
        m_finished = true;
        m_text = end(m_out) + end(m_err);
    }
    return m_text;
}

} // namespace test_support
