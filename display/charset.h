// Teletext national characters: the Latin G0 positions that change with the language,
// replaced by the Latin-1 bytes that the font engine draws.
#pragma once

// Rewrites text in place with the national subset chosen by the first three letters of
// language ("swe", "ger", "fre", ...); null or an unknown language leaves the text alone.
void ApplyNationalCharset(const char* language, char* text);
