#pragma once

#include <QString>
#include <QTemporaryFile>

namespace test_support {

// Sends everything this process writes to standard output and standard error
// into temporary files while the object lives, so a test can read what the
// console would have shown.
class ConsoleCapture
{
public:
    ConsoleCapture();
    ~ConsoleCapture();
    ConsoleCapture(const ConsoleCapture &) = delete;
    ConsoleCapture &operator=(const ConsoleCapture &) = delete;

    // Ends the capture (the console is restored) and answers both outputs.
    QString finish();

private:
    struct Redirect
    {
        int stream = -1;
        int saved = -1;
        QTemporaryFile file;
    };
    static void begin(Redirect &redirect, int stream);
    static QString end(Redirect &redirect);

    Redirect m_out;
    Redirect m_err;
    QString m_text;
    bool m_finished = false;
};

} // namespace test_support
