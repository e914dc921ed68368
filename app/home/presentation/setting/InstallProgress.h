#pragma once

#include <QProgressBar>

#include <optional>

// A bar that fills to `percent` when the installation reports one and runs
// (no end known) when it does not.
inline void showInstallProgress(QProgressBar &bar, std::optional<int> percent)
{
    if (percent) {
        bar.setRange(0, 100);
        bar.setValue(qBound(0, *percent, 100));
    } else {
        bar.setRange(0, 0);
    }
}
