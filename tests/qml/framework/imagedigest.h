#pragma once
// Tells two grabbed images apart in QML tests: the offscreen platform's window grab is empty,
// so tests grab items (Item.grabToImage) and compare the digests of the images.

#include <QObject>
#include <QVariant>

class ImageDigest : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // The hex SHA-1 of the image's size and pixels; empty for no image.
    Q_INVOKABLE QString of(const QVariant& image) const;
};
