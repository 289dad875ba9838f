#pragma once

#include <QIcon>

// The program's ten small images, drawn from the desktop style so they fit
// the platform's look. Index 2 is the search glass, index 9 the OK mark.
QIcon icoImage(int index);
