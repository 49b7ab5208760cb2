// GBK, the code page the classic service speaks and in which the program's length rules count.
// Inside the program texts are QString; these are the only conversions to and from GBK bytes.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace yjx::gbk {

// The bytes of the character that starts at `at`: 1 for ASCII and for the bytes 0x80 and 0xFF,
// which start no character; 4 for GB18030's four-byte form (a lead byte and a digit); 2 for any
// other lead byte 0x81-0xFE, which takes the next byte along whatever it is. The result may run
// past the end of a text that was cut inside a character.
qsizetype CharacterSize(QByteArrayView bytes, qsizetype at);

// GB18030 both ways: byte-identical to GBK for every GBK character, and a pasted character outside
// GBK survives instead of turning into '?'. A byte that starts no character and a character cut
// off at the end read as U+FFFD. A leading U+FEFF is a character like any other.
QString Decode(QByteArrayView bytes);
QByteArray Encode(QStringView text);

// The length rules count GBK bytes: a Chinese character counts 2.
qsizetype Length(QStringView text);

}  // namespace yjx::gbk
