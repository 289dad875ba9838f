#pragma once

#include <QByteArray>

// The character set that the text of a Jet 3 file is written in. Jet 3 keeps
// no Unicode: its text is in the code page of the workplace that wrote it,
// recorded in the file's header. A header that names none is taken as
// Windows-1251, the code page of the workplaces that exchange with us.
QByteArray jet3Charset(const QByteArray &head);
