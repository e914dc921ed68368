#pragma once

#include <QColor>
#include <QFont>

class QApplication;

// The colours and text styles every screen shares. Screens set object names
// and let the program's style sheet (assets/ui/tamso.qss) draw them; these
// constants are for what a style sheet cannot express (painted widgets,
// palettes) and for tests that check a colour.
namespace Theme {

// Window and shell.
inline const QColor windowBackground = QColor::fromRgba(0xFF34383E);
inline const QColor captionStrip = QColor::fromRgba(0xFF304C76);
inline const QColor captionMinimise = QColor::fromRgba(0xFF35CC4B);
inline const QColor captionHide = QColor::fromRgba(0xFFFC625D);
inline const QColor appBar = QColor::fromRgba(0xFF1A3867);

// Meanings.
inline const QColor success = QColor::fromRgba(0xFF2E7D32);
inline const QColor failure = QColor::fromRgba(0xFFD32F2F);
inline const QColor warning = QColor::fromRgba(0xFFEF6C00);
inline const QColor neutral = QColor::fromRgba(0xFF9E9E9E);

// The six shared text styles.
enum class TextStyle { TitleH2, TitleH4, TitleH5, BasedNormal, BasedStrong, SmallNormal };
QFont font(TextStyle style);

// Loads the program's style sheet and fonts into the application.
void apply(QApplication &application);

} // namespace Theme
