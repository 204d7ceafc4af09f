// The choice of the subtitle page and language: stream descriptors and the channel list file.
#pragma once

#define TEZO_CHANNELS_PATH "/var/tuxbox/config/Tezo/Tezo.channels"

// Compares three-letter language codes. The wanted codes "esl", "ger" and "fre" also accept
// the other codes broadcasters use for them ("esp"/"spa", "deu", "fra"); the reverse does not
// hold. An empty wanted code matches nothing.
bool LanguageMatches(const char* candidate, const char* wanted);
