// The Standard MIDI File operations as entries of the framework module's
// export table, exported by name:
//
//     static const Win16Export EXPORTS[] = {
//         ...,
//         ZYM_SMF_EXPORTS,
//     };
#pragma once

#include "framework/smf/smf.h"

#include <win16/module.h>

#define ZYM_SMF_EXPORTS                                                                            \
    WIN16_EXPORT(OPENSMF, 0), WIN16_EXPORT(REWINDSMF, 0), WIN16_EXPORT(READSMF, 0),                \
        WIN16_EXPORT(READMETAEVENT, 0), WIN16_EXPORT(GETSMFRESOLUTION, 0),                         \
        WIN16_EXPORT(SUSPENDSMF, 0), WIN16_EXPORT(CLOSESMF, 0), WIN16_EXPORT(WRITESMF, 0),         \
        WIN16_EXPORT(WRITEMETAEVENT, 0), WIN16_EXPORT(SETSMFRESOLUTION, 0),                        \
        WIN16_EXPORT(SMFOPENERROR, 0), WIN16_EXPORT(SMFERRORTEXT, 0)
