#pragma once

struct pw_stream;

namespace platform {

// Once a video stream's format is settled: asks for buffers in memory this process can read
// (shared memory or plain pointers; a DMA-BUF would need a GPU to read back), each with a
// header that tells a corrupted frame.
void ask_for_readable_buffers(pw_stream* stream);

}  // namespace platform
