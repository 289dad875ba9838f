#pragma once

#include <QFont>
#include <QStringList>

// The 8-point "MS Sans Serif" the windows and the grid are laid out for,
// falling back to a similar sans-serif face where it is not installed.
QFont designFont();
