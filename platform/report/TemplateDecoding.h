#pragma once

#include <QByteArray>
#include <QString>

// The template's bytes as text. A file is read in the encoding it declares;
// under a UTF-8 declaration (or none) each attribute value and each run of
// element text that is not valid UTF-8 is read as Windows-1251 on its own,
// because older designers wrote single values (a printer's or a dialog's
// name) in the system code page inside an otherwise UTF-8 file.
QString decodeTemplate(const QByteArray &content);
