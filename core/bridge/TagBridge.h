#pragma once

// The program's only way to edit tags with TagLib (platform/AssetMetadata only reads them):
// plain functions over one opaque handle per open audio file. Opening reads the file's tags
// once; the set functions only stage changes in the handle; tagb_save writes everything
// staged, in one fixed order, and saves the file.
// Nothing reaches the disk before tagb_save, and closing without saving drops what was staged.
//
// Texts cross as NUL-terminated UTF-8 (the path goes to the file system unchanged). Every
// string or buffer handed back is a fresh copy from malloc, released with tagb_free.
// A bad argument or a failed allocation gives null, false or nothing.
//
// A handle is used by one thread at a time; different handles may be used on different
// threads at once.

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
namespace moravel {
extern "C" {
#endif

typedef struct tagb_handle tagb_handle;

// Null when the file is missing, unreadable, of a type the tag library does not handle, or
// not valid.
tagb_handle *tagb_open(const char *path);
// The same for a path whose own name does not tell the type (such as /proc/self/fd/N): the
// extension of `typeName` picks it, as the path's would.
tagb_handle *tagb_open_as(const char *path, const char *typeName);
// A handle that only reads (tagb_save always fails): the file as its ReadView gives it, so
// that tag text too long to be read (platform/ReadView.h) is never read into memory.
tagb_handle *tagb_open_reading(const char *path);
void tagb_close(tagb_handle *handle);

// The key's values joined with "; " (staged property changes included), or null when the
// key is absent, has no values, or a value is longer than the program reads (tagTextLimit).
char *tagb_get_property(tagb_handle *handle, const char *key);
// A null or empty value erases the key; any other value replaces its values with that one.
void tagb_set_property(tagb_handle *handle, const char *key, const char *value);

// The file's front cover (its first picture when none is marked as the front cover). False
// when there is no picture or its data is empty; the out values are written only on true.
// Reads the file's pictures, not a staged cover.
bool tagb_read_front_cover(tagb_handle *handle, unsigned char **data, uint64_t *size);
// Stages the file's pictures to become this one front cover; null bytes stage the removal
// of every picture.
void tagb_set_front_cover(tagb_handle *handle, const unsigned char *data, uint32_t size, const char *mimeType);

// True for MPEG, WAV and AIFF files, which keep ID3v2 tags.
bool tagb_supports_id3v2(tagb_handle *handle);
// Every popularimeter frame of the ID3v2 tag as "owner\trating\n" lines, in tag order; null
// when there is none.
char *tagb_list_popm(tagb_handle *handle);
// Stages the popularimeter frame of `owner`: a rating above 0 (capped at 255) replaces that
// owner's frames, keeping the last one's play counter; 0 or less removes them. Other owners'
// frames are never touched. Ignored for files without ID3v2.
void tagb_set_popm(tagb_handle *handle, const char *owner, int32_t rating);

bool tagb_is_mp4(tagb_handle *handle);
// The MP4 item as text (numbers in decimal, the first string of a list), or null when the
// file is not MP4, lacks the item, or the item's kind has no text form.
char *tagb_get_mp4_item(tagb_handle *handle, const char *name);
// Stages the item as a one-string list; a null or empty value stages its removal.
void tagb_set_mp4_item(tagb_handle *handle, const char *name, const char *value);

// Writes what was staged and saves the file. False when the save, or any write of it, failed,
// and, before anything is written, when the tags would not fit the format (a FLAC picture or
// comment of 16 MiB or more, an ID3v2 tag of 256 MiB or more); the handle stays open either
// way.
bool tagb_save(tagb_handle *handle);

void tagb_free(void *pointer);

#ifdef __cplusplus
} // extern "C"

class AssetMetadata;

// A handle that only reads, over the parse `asset` made of its file, so that reading a file's
// metadata and its editable tags parses it once. Null when the asset's file is not one the tag
// library reads as a valid file of its type. tagb_save always fails on it. Close it before the
// asset goes.
tagb_handle *tagb_open_asset(AssetMetadata &asset);

} // namespace moravel
#endif
