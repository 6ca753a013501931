// The JACK MIDI backend, for JACK servers and for desktops whose sound
// server speaks JACK's interface.
//
// One client per session, named after the program ("Yuledays", "MIDI
// Player"), and only when a server runs already: the client never starts
// one, and without a server there are no JACK devices and nothing is said.
// Every MIDI input port of another client is an output device and every
// MIDI output port an input device, in the server's order, named by the
// port's full name ("midi-monitor:input"; see jack_device_name for long
// ones). Port names carry no client numbers, so a device keeps its name,
// and the port id made from it, when its program restarts. Opening a device
// gives our client a port of its own, connected to the device's port.
//
// The process callback is interrupt time: it takes no lock, allocates
// nothing and never waits. Messages reach it through rings made when a
// port opens; each leaves in the cycle after it was sent, at the frame
// offset that keeps its distance from the message before it. Received
// events go the other way, to a reader thread of the backend that hands
// them to the MMSYSTEM input path with the time they arrived.
//
// When the server goes away the devices stay in the list (their numbers and
// names must not move under the framework) and refuse: sends report
// MMSYSERR_NODRIVER, opens fail with it. Ports that come or go while the
// program runs are seen by the next session.
#pragma once

#include <string>

namespace win16::mmsystem {

// The client name for a program file: the family's programs by the names
// their users know, any other by its file name.
std::string jack_client_name(const std::string& program_file);

} // namespace win16::mmsystem
