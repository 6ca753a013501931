// The library's string table: the texts the framework shows through its
// message boxes, and those it keeps for its client programs' welcome and
// version boxes.
#include <win16/kernel.h>

namespace {

const Win16String STRINGS[] = {
    {1002, "Reloaded previously playing MIDI file"},
    {1004, "Could not reload previously playing MIDI file"},
    {1006, "Indeterminate problem loading MIDI Format File"},
    {1010, "Option not yet available"},
    {1012, "Need to LOAD a patch library first"},
    {1016, "Cannot open patch data file"},
    {1018, "%s file %s saved.\n\nCannot write MIDIEX file %s."},
    {1020, "Entry out of range"},
    {1022, "Illegal MIDI channel"},
    {1024, "Cannot write INI information to ZYMMIDI.INI"},
    {1026, "Incompatible ZYMMIDI.DLL loaded--MIDI disabled"},
    {1028, "No MIDI output devices--MIDI disabled"},
    {1030, "No MIDI input devices--MIDI Thru disabled"},
    {1032, "Cannot allocate memory for MFF track(s)"},
    {1034, "Not a valid MIDI format file"},
    {1036, "Too many tracks in the MIDI file"},
    {1038, "Cannot read MFF track data--corrupt MFF"},
    {1044, "No MIDI output ports configured--MIDI temporarily disabled.\n\nRun Setup-MIDI Ports "
           "to reconfigure."},
    {1046, "ZYMMIDI.INI contains bad file directory information--check Setup-Directories"},
    {1048, "One or more invalid directories--try again"},
    {1052, "%s file %s saved.\n\nMIDIEX/sysex copy saved as %s--you can import this file into "
           "your sequencer.\n\nIf you wish to change these directories, please select "
           "Setup-Directories."},
    {1054, "Cannot open MIDI Output Ports--MIDI disabled"},
    {1056, "File save error - cannot write %s"},
    {1062, "%s not entered"},
    {1064, "Non-numeric %s entered"},
    {1066, "You have selected an invalid Measure range"},
    {1070, "MIDI configuration error--run Setup-MIDI Ports"},
    {1072, "%s v%x.%02x\nZYMMIDI.DLL Version %x.%02x\nZYMMIDI.DLL Version %x.%02x\n"
           "Made for Linux desktops by its own small team.\n%s"},
    {1074, "MIDI disabled--cannot create DLL window to process MIDI messages"},
    {1076, "Welcome to %s!  We'll start by setting up your MIDI devices--we'll run 3 Setup Menu "
           "dialog boxes: \"Sequence MIDI Output Ports,\" \"MIDI Thru\" and \"Define Synths.\""},
    {1078, "Welcome to %s!  We'll start by setting up your MIDI devices--we'll run 2 Setup Menu "
           "dialog boxes: \"Sequence MIDI Output Ports\" and \"Define Synths.\""},
    {1080, "Sequence MIDI Output Ports failed--please select a different sequence"},
    {1082, "Cannot load fanfare--MIDI disabled"},
    {1084, "Cannot load MFF--rewind failed"},
    {1086, "%s"},
    {1088, "Cannot allocate RAM for MIDI data--MIDI disabled"},
    {1090, "Cannot open sync device--MIDI disabled"},
    {1102, "Invalid MIDI file name"},
    {1106, "Cannot load %s\n\n%s: %s."},
    {1104, "The MIDI output port \"%s\" could not be opened again: %s\n\nThe other ports play on; "
           "the next Panic tries it again."},
    {1252, "The first thing you should do with %s is setup your MIDI ports via the Setup-MIDI "
           "Ports option.  Comprehensive online help will guide you through this process."},
    {1254, "Please let us know how we can improve %s."},
    {1256, "Cannot set a Windows timer to pace sysex messages; send aborted"},
};

WIN16_STRINGTABLE(STRINGS);

} // namespace
