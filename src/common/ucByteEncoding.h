#pragma once
// Byte helpers: a text's bytes and back, Base64 of texts and bytes and back, hexadecimal
// renderings of bytes, the bytes of a blob field, and saving a value as a binary file.
// A text's bytes are its UTF-16 code units, low byte first; an ANSI text (QByteArray) is
// already its Windows-1252 bytes. All routines are reentrant.
#include <QByteArray>
#include <QString>

class QSqlQuery;
class QSqlRecord;

namespace vx {

QByteArray WideStrToBytes(QStringView text);      // two bytes per code unit, low byte first
QString BytesToWideStr(QByteArrayView bytes);      // an odd trailing byte is dropped

// Base64 (RFC 4648 alphabet, "=" padding) in lines of 76 characters separated by CR LF; the
// last line has no line break.
QByteArray WideStrToBase64(QStringView text);
QByteArray AnsiStrToBase64(QByteArrayView ansi);
// Decoding never fails: characters outside the alphabet (line breaks included) are skipped. An
// "=" closes the group of four it stands in, so concatenated padded blocks decode block by block.
// The text is first passed through Windows-1252, as stored Base64 always was 8-bit text.
QByteArray Base64ToBytes(QStringView text);
QByteArray AnsiBase64ToBytes(QByteArrayView ansi);

QByteArray WideStrToHex(QStringView text);         // four upper-case digits per code unit, low byte first
QByteArray AnsiStrToHex(QByteArrayView ansi);      // two upper-case digits per byte

// The whole content of a blob field in the current record; empty for a null or empty value.
// Throws EVxError when the record has no field of that name.
QByteArray BlobFieldToBytes(const QSqlRecord &record, const QString &fieldName);
QByteArray BlobFieldToBytes(const QSqlQuery &query, const QString &fieldName);

// Both create the file (replacing an existing one) and throw EInOutError naming the file when it
// cannot be created or written; a file already created when a write fails is left in place.
// Writes exactly the given bytes.
void WriteAnsiToBinaryFile(const QString &fileName, QByteArrayView ansi);
// Writes the byte length of the text as a variable-length integer (seven bits per byte, least
// significant group first, high bit set on every byte but the last), then the text's bytes.
void WriteTextToBinaryFile(const QString &fileName, QStringView text);

} // namespace vx
