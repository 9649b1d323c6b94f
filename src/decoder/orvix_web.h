/* The frame decoder library liborvix_web.so: eight plain C entry points over one decoder
 * state per calling thread (created on that thread's first call, released when the
 * thread ends). Calls on one thread must not overlap; threads never share a state.
 *
 * Per reply: prepare(len), copy exactly len bytes (the reply line without its line feed)
 * into the returned buffer, decode(), then metadata() with metadata_len(), and after a 1
 * also pixels() and, when the metadata's "audio" is true, pcm() with pcm_len(). reset()
 * whenever the connection starts over: the next frame must then be a full one.
 *
 * Address lifetimes (every address belongs to the library; the caller never frees one):
 *  - the input buffer from prepare() stays valid until the next prepare() or reset();
 *  - the metadata, pixel and sample addresses stay valid until the next decode() or
 *    reset(), which may move or resize all three;
 *  - all of them only on the calling thread.
 * An empty buffer has length 0 and an address that is not null and must not be read.
 *
 * Nothing here throws or unwinds into the caller: a failure is a null address, a 0 or an
 * error code in the metadata. */
#ifndef ORVIX_WEB_H_
#define ORVIX_WEB_H_

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define ORVIX_WEB_NOEXCEPT noexcept
extern "C" {
#else
#define ORVIX_WEB_NOEXCEPT
#endif

#define ORVIX_WEB_API __attribute__((visibility("default")))

/* The input buffer, resized to exactly len bytes (bytes added are 0, bytes kept keep their
 * values); null, changing nothing, when len is 0 or above 41,943,040. */
ORVIX_WEB_API uint8_t* prepare(size_t len) ORVIX_WEB_NOEXCEPT;

/* Decodes the input buffer as one frame message: 1 accepted (the metadata is the frame's
 * JSON object), 0 refused (the metadata is the bare refusal code, such as
 * "resync_required"; the picture stays as it was). */
ORVIX_WEB_API uint32_t decode(void) ORVIX_WEB_NOEXCEPT;

/* The metadata text of the last decode() (not NUL-terminated) and its length in bytes. */
ORVIX_WEB_API const uint8_t* metadata(void) ORVIX_WEB_NOEXCEPT;
ORVIX_WEB_API size_t metadata_len(void) ORVIX_WEB_NOEXCEPT;

/* The picture of the last accepted frame: RGBA, width x height x 4 bytes, rows top first. */
ORVIX_WEB_API const uint8_t* pixels(void) ORVIX_WEB_NOEXCEPT;

/* The sound samples of the last accepted frame (16-bit signed little-endian) and their
 * length in bytes. */
ORVIX_WEB_API const uint8_t* pcm(void) ORVIX_WEB_NOEXCEPT;
ORVIX_WEB_API size_t pcm_len(void) ORVIX_WEB_NOEXCEPT;

/* Empties every buffer (released) and returns the decoder to its initial state. */
ORVIX_WEB_API void reset(void) ORVIX_WEB_NOEXCEPT;

/* The entry points' types, for callers that look them up at run time (dlsym). */
typedef uint8_t* (*orvix_web_prepare_fn)(size_t len);
typedef uint32_t (*orvix_web_decode_fn)(void);
typedef const uint8_t* (*orvix_web_bytes_fn)(void); /* metadata, pixels, pcm */
typedef size_t (*orvix_web_length_fn)(void);        /* metadata_len, pcm_len */
typedef void (*orvix_web_reset_fn)(void);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* ORVIX_WEB_H_ */
