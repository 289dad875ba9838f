#pragma once

#include "report/ReportTemplate.h"

#include <QStringList>
#include <QStringView>
#include <optional>

// Attribute values as the designer writes them: numbers with either decimal
// separator, True/False, Windows colour numbers, enumerations by name.
namespace templatevalues {

std::optional<double> number(QStringView text);
std::optional<bool> boolean(QStringView text);
// 0x00BBGGRR; 0x1FFFFFFF is "none" (an invalid QColor); negative numbers are
// system colours and come back as systemColour.
std::optional<QColor> colour(QStringView text, const QColor &systemColour);
// The frame's side mask, as a number or as a set of names ([ftLeft,ftTop]).
std::optional<int> frameSides(QStringView text);
// The designer's font name followed by a face with the same metrics that
// Debian ships (fonts-liberation2), so text laid out in the designer fits
// its memo where the designer's own face is missing.
QStringList fontFamilies(const QString &designerName);
// Font.Height in pixels at 96 dpi to whole points (-11 is 8 pt, -13 is 10 pt).
double pointsFromHeight(double height);

} // namespace templatevalues
