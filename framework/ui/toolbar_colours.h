// The toolbar's pictures in the system's button colours: a 16-colour
// bitmap resource loaded with its colour table mapped to the colours the
// buttons are drawn with now.
#pragma once

#include <win16/gdi.h>
#include <win16/types.h>

// The bitmap resource of instance, its colours mapped; 0 when there is no
// such resource or it is not a 16-colour picture.
HBITMAP toolbar_load_mapped_bitmap(HINSTANCE instance, WORD resource);
