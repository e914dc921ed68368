#include "FirstFrameReport.h"
#include "module_entry.h"

#include <QApplication>
#include <QDir>
#include <QLibrary>
#include <QMainWindow>
#include <QPointer>

#include <cstdio>

#ifdef Q_OS_WIN
#include "TitleBarThemeFollower.h"
#include "platform/windows/WindowsConsole.h"
#endif

namespace {

QString modulePath()
{
    const QDir dataDir(QCoreApplication::applicationDirPath() + QStringLiteral("/data"));
#ifdef Q_OS_WIN
    return dataDir.filePath(QStringLiteral("app.dll"));
#else
    return dataDir.filePath(QStringLiteral("libapp.so"));
#endif
}

} // namespace

int main(int argc, char *argv[])
{
#ifdef Q_OS_WIN
    // A windowed program: console lines show only once a console is attached.
    platform::attachToConsole();
#endif
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TamsoDozi"));
    QApplication::setOrganizationName(QStringLiteral("TamsoDozi"));
    // Closing the window hides it; the program ends when the module destroys
    // the window.
    QApplication::setQuitOnLastWindowClosed(false);

    QLibrary module(modulePath());
    if (!module.load()) {
        std::fprintf(stderr, "Cannot load the application module: %s\n", qPrintable(module.errorString()));
        return 1;
    }
    using StartFunction = void (*)(QMainWindow *);
    const auto start = reinterpret_cast<StartFunction>(module.resolve(kTamsoAppStartSymbol));
    if (!start) {
        std::fprintf(stderr, "The application module has no entry: %s\n", qPrintable(module.errorString()));
        return 1;
    }

    // Created hidden; the module fixes its size and shows it once start-up
    // has decided to go on. Its destruction ends the program.
    auto *window = new QMainWindow;
    window->setWindowTitle(QStringLiteral("tamso_dozi"));
    window->setGeometry(10, 10, 1280, 720);
    if (!window->winId()) {
        std::fprintf(stderr, "Cannot create the main window\n");
        delete window;
        return 1;
    }
    QObject::connect(window, &QObject::destroyed, &application, [] { QCoreApplication::exit(0); });
#ifdef Q_OS_WIN
    // Lives with the window; follows the system's light or dark title bars.
    new TitleBarThemeFollower(*window);
#endif
    const QPointer<QMainWindow> survivor(window);
    reportFirstFrameWhenAsked(window);

    start(window);
    const int exitCode = application.exec();
    // A refused second instance ends the loop with the window still there.
    delete survivor.data();
    return exitCode;
}
