// The receiver's state machine: zaps, recordings and playback, and what enigma reports.
#include "box/receiver.h"

#include <cstdio>

#include "box/box_log.h"

// Tunes live_ to service 0 of the first multiplex that has any service, and the loop stops as soon
// as live_ is valid. If every multiplex is empty, live_ keeps mux -1, nothing is logged, and View
// reports service id -1 with an empty reference. onMuxChanged_ is not called here.
Receiver::Receiver(std::vector<MultiplexInfo> multiplexes, MuxChanged onMuxChanged)
    : multiplexes_(std::move(multiplexes)), onMuxChanged_(std::move(onMuxChanged))
{
    for (size_t m = 0; m < multiplexes_.size() && !live_.valid(); m++)
        if (!multiplexes_[m].services.empty())
            live_ = {int(m), 0};
    if (live_.valid())
        BoxLog("tuned to %s", Describe(live_).c_str());
}

const ServiceInfo& Receiver::Service(ServiceRef ref) const
{
    // There is no range check, so ref must be valid and in range. Callers test valid() first or
    // pass a reference that was set from a real service.
    return multiplexes_[ref.mux].services[ref.index];
}

std::string Receiver::Describe(ServiceRef ref) const
{
    const ServiceInfo& s = Service(ref);
    char text[160];
    // For example, service 4006 on mux 0 with teletext PID 1068 gives "service 4006 (0xfa6) of mux
    // 0, teletext PID 1068". Longer text is cut at 159 characters.
    snprintf(text, sizeof text, "service %d (0x%x) of mux %d, teletext PID %d", s.serviceId, s.serviceId, ref.mux,
             s.teletextPid);
    return text;
}

ViewerState Receiver::View() const
{
    std::lock_guard<std::mutex> guard(lock_);
    ViewerState v;
    // During playback the screen shows the recorded service, otherwise the live one. Every field
    // is read under lock_, so the copy is consistent, and v.service points into the const
    // multiplexes_.
    const ServiceRef shown = playback_ ? recorded_ : live_;
    v.mux = shown.mux;
    v.service = shown.valid() ? &Service(shown) : nullptr;
    v.mode = playback_ ? kModePlayback : kModeLive;
    v.recording = recording_;
    v.playback = playback_;
    v.videoFormat = videoFormat_;
    v.menuShown = menuShown_;
    v.audioPid = audioPid_;
    v.audioChannel = audioChannel_;
    char reference[128] = "";
    // Playback reports service id 0 and a reference naming a recording file by the service id in
    // hex: service 2 gives ".../recording_2.ts".
    if (v.service != nullptr && playback_) {
        v.reportedServiceId = kPlaybackServiceId;
        snprintf(reference, sizeof reference, "1:0:1:0:0:0:0:0:0:0:/hdd/movie/recording_%x.ts", v.service->serviceId);
    } else if (v.service != nullptr) {
        v.reportedServiceId = v.service->serviceId;
        // The live reference holds the service id, the transport stream id cut to 16 bits and the
        // mux index, all in hex. Service 4006 with TS id 1 on mux 0 gives
        // "1:0:1:fa6:1:1:0:0:0:0:".
        snprintf(reference, sizeof reference, "1:0:1:%x:%x:1:%x:0:0:0:", v.service->serviceId,
                 multiplexes_[shown.mux].transportStreamId & 0xFFFF, shown.mux);
    } else {
        v.reportedServiceId = -1;
    }
    v.reference = reference;
    return v;
}

void Receiver::DeliverLocked()
{
    // The caller holds lock_, so the callback runs under it and must not call Receiver methods
    // that take the lock again. During playback it reports the recorded service's multiplex.
    const ServiceRef shown = playback_ ? recorded_ : live_;
    if (shown.valid())
        onMuxChanged_(shown.mux);
}

int Receiver::Zap(int serviceId, int mux, std::string* error)
{
    std::lock_guard<std::mutex> guard(lock_);
    // A negative mux searches every multiplex and the first match in mux order wins. A
    // non-negative mux picks one when the same id is on several multiplexes. A zap ends playback
    // and always reports the multiplex, even an unchanged one, while recording goes on.
    for (size_t m = 0; m < multiplexes_.size(); m++) {
        if (mux >= 0 && int(m) != mux)
            continue;
        const std::vector<ServiceInfo>& services = multiplexes_[m].services;
        for (size_t i = 0; i < services.size(); i++) {
            if (services[i].serviceId != serviceId)
                continue;
            live_ = {int(m), int(i)};
            if (playback_)
                BoxLog("playback stopped by the zap");
            playback_ = false;
            BoxLog("zap to %s", Describe(live_).c_str());
            DeliverLocked();
            return 0;
        }
    }
    *error = "unknown service id " + std::to_string(serviceId);
    return 404;
}

int Receiver::SetRecording(bool on, std::string* error)
{
    std::lock_guard<std::mutex> guard(lock_);
    // Asking for the state already in force fails with 409 and changes nothing.
    if (on == recording_) {
        *error = on ? "already recording" : "not recording";
        return 409;
    }
    if (on && !live_.valid()) {
        *error = "no service to record";
        return 409;
    }
    // recorded_ is kept when recording stops, so a later playback replays the last recorded
    // service.
    recording_ = on;
    if (on)
        recorded_ = live_;
    BoxLog(on ? "recording started: %s" : "recording stopped: %s", Describe(recorded_).c_str());
    return 0;
}

int Receiver::SetPlayback(bool on, std::string* error)
{
    std::lock_guard<std::mutex> guard(lock_);
    if (on == playback_) {
        *error = on ? "already playing back" : "not playing back";
        return 409;
    }
    // With nothing recorded, playback takes the live service, and that choice stays in recorded_.
    if (on && !recorded_.valid()) {
        recorded_ = live_;  // nothing recorded yet: play back what is on
        if (!recorded_.valid()) {
            *error = "nothing to play back";
            return 409;
        }
    }
    playback_ = on;
    // Stopping playback returns to live, and DeliverLocked then reports the live multiplex.
    BoxLog(on ? "playback started (mode 2): recording of %s" : "playback stopped, back to %s",
           Describe(on ? recorded_ : live_).c_str());
    DeliverLocked();
    return 0;
}

void Receiver::SetVideoFormat(int format)
{
    std::lock_guard<std::mutex> guard(lock_);
    // A change is logged only when the format differs. Any value other than 16:9 is logged as 4:3,
    // but it is stored as given.
    if (format != videoFormat_)
        BoxLog("picture format %s", format == kPictureFormat16x9 ? "16:9" : "4:3");
    videoFormat_ = format;
}

void Receiver::SetMenuShown(bool shown)
{
    std::lock_guard<std::mutex> guard(lock_);
    if (shown != menuShown_)
        BoxLog(shown ? "enigma menu shown" : "enigma menu hidden");
    menuShown_ = shown;
}

void Receiver::SetAudio(int pid, int channel)
{
    std::lock_guard<std::mutex> guard(lock_);
    audioPid_ = pid;
    audioChannel_ = channel;
    // This is logged on every call, even when nothing changed. PID 256 prints as "256 (0x0100)".
    BoxLog("audio switched to PID %d (0x%04x) channel %d", pid, pid, channel);
}
