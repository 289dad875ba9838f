#pragma once

#include <QString>

#include <array>

// The result classes a stored test falls into, in the order the statistics
// show them, with the short names of the statistics' columns.
namespace statistics {

struct ResultClass {
    int code;
    const char *name; // UTF-8
};

inline constexpr std::array<ResultClass, 8> resultClasses{{
    {0, "без алкоголя"},
    {1, "с алкоголем"},
    {2, "автотест"},
    {3, "поверка"},
    {4, "отказ"},
    {5, "попытки выдоха"},
    {6, "нет результата"},
    {-1, "не распознано"},
}};

inline constexpr int breathNegative = 0;
inline constexpr int breathPositive = 1;
inline constexpr int selfTest = 2;
inline constexpr int calibrationCheck = 3;
inline constexpr int notRecognised = -1;

// Position of a class in resultClasses. A stored code outside the decoding's
// classes (possible in imported files) counts as not recognised, so the
// classes always add up to the total.
int classIndex(int storedCode);

QString className(int index);

} // namespace statistics
