// Pictures of the list windows' toolbar buttons, drawn in code so the program carries no
// image files for them.
#pragma once

#include <QIcon>

QIcon SaveListIcon();  // a diskette
QIcon PrintListIcon(); // a printer with a sheet
QIcon PlotListIcon();  // a chart with a rising line
QIcon StatisticsListIcon(); // bars of three heights under a mean line
