/*
 * Builds two parameter objects in one stack buffer, the first for the memory types and the second
 * for the frame header, and hands both to the stream in a single update.
 */
#include "platform/portal/pipewire_buffers.h"

#include <pipewire/pipewire.h>
#include <spa/param/buffers.h>
#include <spa/pod/builder.h>

#include <cstdint>

namespace platform {

void ask_for_readable_buffers(pw_stream* stream) {
    // SPA's object macros are GNU extensions: built up one property at a time.
    std::uint8_t buffer[512];
    spa_pod_builder builder{};
    spa_pod_builder_init(&builder, buffer, sizeof buffer);
    const spa_pod* params[2];
    spa_pod_frame frame{};
    spa_pod_builder_push_object(&builder, &frame, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers);
    // The choice is a mask with one bit per memory type: MemPtr is 1 and MemFd is 2, so the value
    // is 2 | 4 = 6, and DMA-BUF is excluded because its bit is not set.
    spa_pod_builder_add(&builder, SPA_PARAM_BUFFERS_dataType,
                        SPA_POD_CHOICE_FLAGS_Int((1 << SPA_DATA_MemFd) | (1 << SPA_DATA_MemPtr)),
                        0);
    params[0] = static_cast<const spa_pod*>(spa_pod_builder_pop(&builder, &frame));
    spa_pod_builder_push_object(&builder, &frame, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta);
    spa_pod_builder_add(&builder, SPA_PARAM_META_type, SPA_POD_Id(SPA_META_Header),
                        SPA_PARAM_META_size, SPA_POD_Int(sizeof(spa_meta_header)), 0);
    params[1] = static_cast<const spa_pod*>(spa_pod_builder_pop(&builder, &frame));
    pw_stream_update_params(stream, params, 2);
}

}  // namespace platform
