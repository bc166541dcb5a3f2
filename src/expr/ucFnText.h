#pragma once
// The text family of the rule language: length, trimming, case, extraction, search and
// replacement, sections, padding, conditional choice and the phonetic codes.
#include "expr/ucExprFunctions.h"

#include <QString>

namespace vx {

void RegisterTextFunctions(TFunctionTable &table);

// The standard (American) Soundex code of a text, length limited to 1..8; empty for an empty text.
QString SoundexCode(const QString &text, int length);
// The suite's own phonetic code (phoneticex(); n is taken modulo 256.
QString PhoneticCode(const QString &text, int n);

} // namespace vx
