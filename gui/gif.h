// Animated GIF pictures of the views, built in memory frame by frame with the
// drawing's own palette (the views are 8-bit already) and handed over whole,
// so the caller writes them through the one file writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct error_log;
struct gif_movie;

// Hundredths of a second each frame is shown.
constexpr uint16_t GIF_FRAME_DELAY = 10;

// A new movie of width x height frames (1-65535 each) that loops for ever;
// null after a report to log (which must outlive the movie).
gif_movie *gif_movie_start(error_log *log, int32_t width, int32_t height);
// Appends a frame: width x height palette indices, rows top first and width
// bytes apart. Pixels the frame before showed already go in as transparent,
// so a frame costs what changed. 0, or -1 after a report (the movie is then
// left as it was before the frame, and still usable).
int32_t gif_movie_frame(gif_movie *movie, const uint8_t *pixels);
// Frames so far, and bytes encoded so far.
uint32_t gif_movie_frames(const gif_movie *movie);
size_t gif_movie_size(const gif_movie *movie);
// Ends the movie and frees it; *out receives the whole GIF file. 0, or -1
// after a report (out then empty). A movie without frames is refused.
int32_t gif_movie_finish(gif_movie *movie, std::vector<uint8_t> *out);
// Frees a movie without finishing it; null is ignored.
void gif_movie_free(gif_movie *movie);
