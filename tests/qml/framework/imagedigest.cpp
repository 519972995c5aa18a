/*
 * Hashes an image as hex SHA-1 so QML tests can compare grabs, after converting it to ARGB32 so
 * that every pixel is four bytes.
 */
#include "imagedigest.h"

#include <QCryptographicHash>
#include <QImage>

QString ImageDigest::of(const QVariant& image) const {
    const QImage pixels = image.value<QImage>().convertToFormat(QImage::Format_ARGB32);
    if (pixels.isNull()) return QString();
    QCryptographicHash hash(QCryptographicHash::Sha1);
    // Hashing the size first keeps apart, say, a 2x8 and a 4x4 image with the same bytes.
    hash.addData(QByteArray::number(pixels.width()) + 'x' + QByteArray::number(pixels.height()));
    for (int y = 0; y < pixels.height(); ++y)
        hash.addData(reinterpret_cast<const char*>(pixels.constScanLine(y)), pixels.width() * 4);
    return QString::fromLatin1(hash.result().toHex());
}
