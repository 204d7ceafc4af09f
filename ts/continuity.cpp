// Continuity counts run modulo 16 and move on with each packet that carries a payload.
#include "ts/continuity.h"

ContinuityStep CountOn(ContinuityCounter* counter, const TsPacketInfo& packet)
{
    const int last = counter->last;
    counter->last = packet.continuity;
    if (last < 0)
        return ContinuityStep::kFirst;
    if (packet.payload == nullptr)
        return packet.continuity == last ? ContinuityStep::kNext : ContinuityStep::kGap;
    if (packet.continuity == last)
        return ContinuityStep::kRepeat;
    return packet.continuity == ((last + 1) & 0x0F) ? ContinuityStep::kNext : ContinuityStep::kGap;
}
