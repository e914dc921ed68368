#include "home/presentation/theme/Theme.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Qt warnings in a GUI test (a bad style sheet, a broken connection) fail it.
void failOnQtWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtDebugMsg || type == QtInfoMsg)
        return;
    // The offscreen platform has no notification area; that is expected here.
    if (message.contains(QLatin1String("QSystemTrayIcon")) || message.contains(QLatin1String("propagateSizeHints")) ||
        message.contains(QLatin1String("does not support raise()")))
        return;
    ADD_FAILURE() << "Qt " << (type == QtWarningMsg ? "warning" : "error") << ": " << message.toStdString();
}

} // namespace

// Widgets need a QApplication; the tests run inside its event loop on the
// offscreen platform.
int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    Theme::apply(application);
    qInstallMessageHandler(failOnQtWarnings);
    return RUN_ALL_TESTS();
}
