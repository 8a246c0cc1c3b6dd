// Recording contexts: a Device_context that records an enhanced metafile
// (through libEMF) for a picture frame, and the reference device the frames
// are measured on.
//
// A context is made by create_enh_metafile and ends in close_enh_metafile,
// which gives the metafile. Contexts are known by their handle: closing or
// playing into a handle that is no open recording does nothing, so a
// handle that comes back from a plug-in is never taken on trust.
#pragma once

#include "host/image_display.h"
#include "plugin/device_context.h"
#include "plugin/enh_metafile.h"

// The screen the library records for: a reference device without drawing,
// whose measures are libEMF's (every metafile header holds them).
HDC reference_dc();

// A new recording with the picture frame (0.01 mm) measured on `reference`
// (null: the screen); null when the frame is missing or no recording can be
// made.
HDC create_enh_metafile(HDC reference, const RECT* frame);
// Ends the recording and gives its metafile (null when `dc` is no open
// recording, or the recording failed).
HENHMETAFILE close_enh_metafile(HDC dc);
// Plays `metafile` into the recording `dc` so that its frame covers `dest`
// (logical coordinates of `dc`); non-zero on success.
int play_enh_metafile(HDC dc, HENHMETAFILE metafile, const RECT* dest);
// Non-zero while `dc` is an open recording.
int is_recording_dc(HDC dc);
