// The pictures of the program's dialogs, drawn as SVG and kept in the program.
#pragma once

#include <QByteArray>
#include <QPixmap>

// The about box's mascot: a pelican reading the news.
QByteArray MascotSvg();
// The program's icon, for windows that show it when the application has none set.
QByteArray AppIconSvg();
// The band across the top of the new-channel wizard.
QByteArray WizardBandSvg();
// The side pictures of the extended-functions dialog.
QByteArray AddNewsBinSvg();
QByteArray AddWatchSvg();

// Renders SVG text to a picture (null when it cannot be read).
QPixmap PictureFromSvg(const QByteArray& svg);
