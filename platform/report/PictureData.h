#pragma once

#include <QImage>
#include <QString>

// A picture as the designer stores it: hex digits of a property stream
// holding the property's name, a binary-value marker, a 4-byte
// little-endian length, then a short class name (TBitmap with its own
// 4-byte size, TJPEGImage, TPngImage, ...) or a short format tag (PNG, ...)
// followed by the image file.
struct DecodedPicture {
    QImage image;
    QString error; // why no image came out; empty on success
};

DecodedPicture decodePictureData(QStringView hex);
