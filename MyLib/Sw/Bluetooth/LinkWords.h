#pragma once
// The words the link itself says to the converter: the drain and the identify of the handshake,
// and the log restart after a reconnect, with the identify's waits. The converter's command list
// (converter/Commands.h) takes them from here, so the program still has one list of words.

#include <cstdint>
#include <string_view>

namespace cmd {

// Stop word: drain before the identify, end of the live log stream.
inline constexpr std::string_view kStop = "fius";
inline constexpr std::string_view kIdentify = "fiusfiuv";
inline constexpr std::string_view kLogStart = "fiusfiul";

// The identify: each one-byte pull of its drain, and the pull of the reply.
inline constexpr std::int32_t kIdentifyDrainPullMs = 500;
inline constexpr std::int32_t kIdentifyReplyMs = 1000;

}  // namespace cmd
