// The floor of start-up: a bare Qt Widgets program that opens a 1200 x 700
// frameless window with one label, reporting its first painted frame the way
// the program does.
#include "FirstFrameReport.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare_window"));
    window.setWindowFlag(Qt::FramelessWindowHint, true);
    window.setFixedSize(1200, 700);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("TamsoDozi"), &window), 0, Qt::AlignCenter);
    reportFirstFrameWhenAsked(&window);
    window.show();
    return application.exec();
}
