#pragma once

#include <cstdint>

#include <spa/param/video/raw.h>

struct pw_stream;
struct spa_pod;
struct spa_pod_builder;

namespace platform {

// What a screen cast stream is offered: raw video in the 32-bit layouts a compositor may use,
// of any size and rate. Built in `builder`'s memory.
const spa_pod* video_formats(spa_pod_builder& builder);

// Once a video stream's format is settled (`param` of `id` SPA_PARAM_Format): reads the raw
// video format into `format` and asks for buffers in memory this process can read (shared
// memory or plain pointers; a DMA-BUF would need a GPU to read back), each with a header that
// tells a corrupted frame. False, with nothing done, for any other parameter.
bool settle_video_format(pw_stream* stream, std::uint32_t id, const spa_pod* param,
                         spa_video_info_raw& format);

}  // namespace platform
