#pragma once

#include <QWidget>

// "/loading": a centred busy spinner, nothing else.
class LoadingScreen : public QWidget
{
    Q_OBJECT
public:
    explicit LoadingScreen(QWidget *parent = nullptr);
};
