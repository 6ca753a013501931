#include "framework/ui/toolbar_bitmaps.h"

#include "framework/ui/toolbar_colours.h"
#include "shared/global_locked.h"

#include <win16/kernel.h>

LRESULT toolbar_add_bitmap(ToolBitmapList& list, WORD count, HINSTANCE instance, WORD resource) {
    int base = 0;
    {
        GlobalLocked<ToolBitmap> entries{list.block};
        if (list.count > 0 && !entries) {
            return -1;
        }
        for (int i = 0; i < list.count; ++i) {
            ToolBitmap& entry = entries[i];
            if (entry.instance == instance && entry.resource == resource) {
                if (entry.imageCount >= count) {
                    return base;
                }
                if (i + 1 == list.count) {
                    entry.imageCount = count;
                    return base;
                }
            }
            base += entry.imageCount;
        }
    }
    const DWORD bytes = (list.count + 1u) * sizeof(ToolBitmap);
    HGLOBAL grown = list.block ? GlobalReAlloc(list.block, bytes, GMEM_MOVEABLE | GMEM_ZEROINIT)
                               : GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    if (!grown) {
        return -1;
    }
    list.block = grown;
    GlobalLocked<ToolBitmap> entries{grown};
    if (!entries) {
        return -1;
    }
    entries[list.count] = {count, instance, resource, HBITMAP{}};
    ++list.count;
    return base;
}

HBITMAP toolbar_find_picture(ToolBitmapList& list, int image, int* base) {
    GlobalLocked<ToolBitmap> entries{list.block};
    if (!entries) {
        return HBITMAP{};
    }
    int first = 0;
    for (int i = 0; i < list.count; ++i) {
        ToolBitmap& entry = entries[i];
        if (image < first || image >= first + entry.imageCount) {
            first += entry.imageCount;
            continue;
        }
        if (!entry.instance) {
            *base = first;
            return HBITMAP{entry.resource};
        }
        if (!entry.bitmap) {
            entry.bitmap = toolbar_load_mapped_bitmap(entry.instance, entry.resource);
        }
        *base = first;
        return entry.bitmap;
    }
    return HBITMAP{};
}

void toolbar_drop_loaded_bitmaps(ToolBitmapList& list, void (*unselect)(HBITMAP)) {
    GlobalLocked<ToolBitmap> entries{list.block};
    if (!entries) {
        return;
    }
    for (int i = 0; i < list.count; ++i) {
        if (entries[i].instance && entries[i].bitmap) {
            unselect(entries[i].bitmap);
            DeleteObject(entries[i].bitmap);
            entries[i].bitmap = HBITMAP{};
        }
    }
}
