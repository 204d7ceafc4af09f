// What enigma knows on the virtual receiver: the services on air, the one the viewer
// watches, recording, playback of a recording, picture format, menu and audio choice.
// Every change is logged; every method is safe from any thread.
#pragma once
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "box/service_table.h"
#include "daemon/enigma_status.h"

// Playing back a recording, enigma reports no service id (0) and the recording's PIDs.
const int kPlaybackServiceId = 0;
const int kModeLive = 0;

struct ServiceRef {
    int mux = -1;
    int index = -1;  // into the multiplex's services
    bool valid() const { return mux >= 0; }
};

// A consistent copy of what enigma would report now.
struct ViewerState {
    int mux;                     // multiplex that the demux delivers
    const ServiceInfo* service;  // the service on screen: live, or the recorded one
    int reportedServiceId;       // as the status page shows it
    int mode;
    bool recording;
    bool playback;
    int videoFormat;  // kPictureFormat4x3 or kPictureFormat16x9
    bool menuShown;
    int audioPid;
    int audioChannel;
    std::string reference;  // the service reference enigma shows
};

class Receiver {
public:
    using MuxChanged = std::function<void(int mux)>;

    Receiver(std::vector<MultiplexInfo> multiplexes, MuxChanged onMuxChanged);

    const std::vector<MultiplexInfo>& multiplexes() const { return multiplexes_; }
    ViewerState View() const;

    // Control: 0, or an HTTP status (404, 409) with the reason in *error.
    int Zap(int serviceId, int mux, std::string* error);
    int SetRecording(bool on, std::string* error);
    int SetPlayback(bool on, std::string* error);
    void SetVideoFormat(int format);
    void SetMenuShown(bool shown);
    void SetAudio(int pid, int channel);
    // Status pages served: a test counts a worker's supervision cycles by them.
    void NoteStatusPageServed() { statusPagesServed_++; }
    int statusPagesServed() const { return statusPagesServed_; }

private:
    const ServiceInfo& Service(ServiceRef ref) const;
    std::string Describe(ServiceRef ref) const;
    void DeliverLocked();

    const std::vector<MultiplexInfo> multiplexes_;
    MuxChanged onMuxChanged_;
    mutable std::mutex lock_;
    ServiceRef live_;
    ServiceRef recorded_;
    bool recording_ = false;
    bool playback_ = false;
    int videoFormat_ = kPictureFormat4x3;
    bool menuShown_ = false;
    int audioPid_ = -1;
    int audioChannel_ = -1;
    std::atomic<int> statusPagesServed_{0};
};
