// The ALSA sequencer backend.
//
// Every writable port of another client is an output device and every
// readable port an input device, in the sequencer's order (by client, then
// port), named "<client name>: <port name>". The names carry no client or
// port numbers, which the sequencer hands out afresh at each start, so a
// device keeps its name, and the port id made from it, across restarts.
//
// Our own client is "Yuledays". Opening a device gives it a port of ours,
// named before it is created (so that other programs never see an unnamed
// port), connected to the device's port.
#pragma once

#include <string>

namespace win16::mmsystem {

// "<client>: <port>" cut to a product name's length.
std::string alsa_device_name(const std::string& client, const std::string& port);

} // namespace win16::mmsystem
