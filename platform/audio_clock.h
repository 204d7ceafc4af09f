// The decoder's clock told by the service's audio, where the demultiplexer has no STC request:
// the PTS of an audio PES as it arrives, less the audio's usual lead, run on by the monotonic
// clock since. A thread of its own samples it four times a second.
#pragma once
#include <cstdint>

// Audio PES arrive this long before the decoder's clock reaches their PTS (a broadcast capture:
// 56 to 69 ms, 62 the median).
const int kAudioLeadMs = 60;
// A sample older than this says the audio stopped (a zap, a pause): the clock is unknown.
const int kAudioSampleLifeMs = 5000;

// 1 when the audio PID is tapped and the reading thread runs; 0 otherwise.
int StartAudioClock(int audioPid);
void StopAudioClock();
// The STC now by the newest sample, or -1 before the first and after the audio stopped.
int64_t AudioClockNow();

// The STC at `nowMs` from an audio PES stamped `pts` that arrived at `arrivedMs`; -1 when the
// sample is older than kAudioSampleLifeMs.
int64_t StcFromAudioSample(int64_t pts, int64_t arrivedMs, int64_t nowMs);

struct AudioSample {
    int64_t pts = -1;
    int64_t arrivedMs = 0;
};
const int kAudioSamplesKept = 8;  // two seconds of samples
// A sample can only be taken late (the reading thread waited for the processor), which makes
// the clock lag: of the samples that agree with the newest within a second, the most advanced
// is the truest. One further off is from before a jump (a loop, another service) and is left.
// -1 without a live sample.
int64_t StcFromAudioSamples(const AudioSample* samples, int count, int newest, int64_t nowMs);
