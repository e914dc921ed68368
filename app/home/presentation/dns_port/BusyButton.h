#pragma once

#include <QPushButton>

class Spinner;

// A full-width main button that, while busy, turns grey, shows a white
// turning circle instead of its label and takes no press. Its accessible name
// stays its label either way.
class BusyButton : public QPushButton
{
    Q_OBJECT
public:
    BusyButton(const QString &label, QWidget *parent = nullptr);

    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    Spinner *spinner() const { return m_spinner; }

private:
    QString m_label;
    Spinner *m_spinner;
    bool m_busy = false;
};
