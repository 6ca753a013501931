// A toolbar's bitmap list: the bitmaps its pictures come from, each holding
// a run of 16-pixel-wide pictures, numbered on from one bitmap to the next.
// The list lives in a global block of its own; a bitmap from a resource is
// loaded in the button colours when first painted.
#pragma once

#include <win16/gdi.h>
#include <win16/types.h>

struct ToolBitmap {
    WORD imageCount;
    HINSTANCE instance; // 0: resource is a bitmap handle already
    WORD resource;
    HBITMAP bitmap; // loaded and colour-mapped; 0 until first painted
};

struct ToolBitmapList {
    WORD count;
    HGLOBAL block;
};

// Adds count pictures from resource of instance and gives the number of the
// first; a bitmap already listed gives its first number again (the last one
// listed grows to count). -1 when the list cannot grow.
LRESULT toolbar_add_bitmap(ToolBitmapList& list, WORD count, HINSTANCE instance, WORD resource);

// The bitmap holding picture image, loaded on its first use, with the
// number of its first picture in *base; 0 when there is none.
HBITMAP toolbar_find_picture(ToolBitmapList& list, int image, int* base);

// Deletes the bitmaps loaded from resources, so that the next paint loads
// them in the colours of then; unselect is told of each before it goes.
void toolbar_drop_loaded_bitmaps(ToolBitmapList& list, void (*unselect)(HBITMAP));
