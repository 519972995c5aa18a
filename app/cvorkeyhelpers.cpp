/*
 * Three stateless helpers for the device controller: splitting text on a delimiter, reporting an
 * error to two outputs, and packing an integer big-endian into a string.
 */
#include "cvorkeyhelpers.h"

#include <QDebug>
#include <iostream>
#include <sstream>

std::vector<std::string> split(const std::string& text, char delimiter, bool skipEmpty) {
    std::vector<std::string> pieces;
    std::istringstream stream(text);
    std::string piece;
    while (std::getline(stream, piece, delimiter)) {
        if (skipEmpty && piece.empty()) continue;
        pieces.push_back(piece);
    }
    return pieces;
}

void error_exit(const char* message) {
    qDebug() << message;
    std::cout << "err:" << message << std::endl;
}

int DectoHex(int value, std::string& out) {
    // Fills out from its last character backwards, one byte per step: an out of two characters
    // with value 0x1234 becomes the bytes 0x12, 0x34. Higher bytes that do not fit are dropped,
    // and an empty out stays unchanged.
    for (size_t i = out.size(); i-- > 0;) {
        out[i] = static_cast<char>(value & 0xff);
        value /= 256;
    }
    return 0;
}
