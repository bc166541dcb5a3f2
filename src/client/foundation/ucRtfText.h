#pragma once
// Small RTF text helpers of the report writer: characters above 127 as \uN? (the document
// declares "\ansi", so raw UTF-8 bytes would read as two wrong characters each), escaping of
// values that must stay plain text inside a document, and a reader that takes the plain text out
// of a stored rich-text value.
#include <QByteArray>
#include <QString>

namespace vx::client {

// Every UTF-16 unit above 127 as \uN? with N signed 16-bit (a character outside the BMP gives
// one per surrogate); an all-ASCII text comes back unchanged.
QString RtfUnicode(const QString &text);

// A plain value made safe to join into an RTF text: "\" first, then "{" and "}" escaped.
QString RtfEscape(const QString &text);

// A plain value of several lines as RTF text: escaped as by RtfEscape, every line end (CR LF, LF
// or CR alone) a paragraph mark "\par ". An RTF reader takes a bare line end for nothing, so
// the lines would run together.
QString RtfParagraphs(const QString &text);

// The plain text of an RTF document: paragraph and line marks as CR LF, tabs as tab, \'hh as
// Windows-1252 and \uN as the character; font, colour and style tables, pictures and other
// destinations are skipped. A text that does not start with "{\rtf" is returned unchanged.
QString RtfToPlainText(const QString &rtf);

} // namespace vx::client
