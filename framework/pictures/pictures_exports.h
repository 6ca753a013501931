// The pictures and About box as entries of the framework
// module's export table.
#pragma once

#include "framework/pictures/about.h"
#include "framework/pictures/pictures.h"

#include <win16/module.h>

#define ZYM_PICTURES_EXPORTS                                                                       \
    WIN16_EXPORT(LOADGENERICRESOURCE, 29), WIN16_EXPORT(GETBITMAPFROMRESOURCE, 1208),              \
        WIN16_EXPORT(GETBITMAPFROMDISK, 1207), WIN16_EXPORT(PAINTDIB, 1209),                       \
        WIN16_EXPORT(COLORLUDBACKGROUND, 1210), WIN16_EXPORT(PROCDISPBMPMSGS, 105),                \
        WIN16_EXPORT(PROCABOUT, 1206), WIN16_EXPORT(ENABLEABOUT, 701), WIN16_EXPORT(WTOV, 206)
