#pragma once

#include <QWidget>

class ConnectivityCubit;
class QLabel;
class QStackedLayout;
class Spinner;

// The internet indicator of the app bar, 20 x 20: a white spinner while a
// check runs, a green network icon when connected (and before the first
// check), a red crossed-out one when not.
class ConnectivityIndicator : public QWidget
{
    Q_OBJECT
public:
    explicit ConnectivityIndicator(ConnectivityCubit *cubit, QWidget *parent = nullptr);

    // "checking", "connected" or "disconnected": what is shown now.
    QString shownState() const;

private:
    void render();

    ConnectivityCubit *m_cubit;
    QStackedLayout *m_layers;
    Spinner *m_spinner;
    QLabel *m_connected;
    QLabel *m_disconnected;
};
