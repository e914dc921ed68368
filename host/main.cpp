#include "module_entry.h"

#include <QApplication>
#include <QDir>
#include <QLibrary>
#include <QMainWindow>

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
    // Closing the window hides it; the module ends the program explicitly.
    QApplication::setQuitOnLastWindowClosed(false);

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("TamsoDozi"));
    window.resize(1280, 720);
#ifdef Q_OS_WIN
    TitleBarThemeFollower titleBarTheme(window);
#endif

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
    start(&window);
    return application.exec();
}
