// quorvant-emulator: one emulated converter on a TCP port of 127.0.0.1, for the program's tcp
// backend (QUORVANT_BLUETOOTH=tcp:127.0.0.1:PORT) and for anyone without a converter at hand.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <type_traits>

#include "emulator/TcpServer.h"

namespace {

// PORT 0 asks the server for any free port; main then prints the port actually bound, read back
// from server.Port().
constexpr int kDefaultPort = 7710;
// How often the --commands file is renewed.
constexpr int kCommandsEveryMs = 20;

// The commands the converter has received, written whole to a file beside `path` and then
// renamed over it, so that a reader never sees half a record.
void WriteCommands(const emu::Converter& conv, const std::filesystem::path& path) {
  // The record goes to "<path>.part" first, e.g. "cmds.txt" becomes "cmds.txt.part", so that the
  // rename below replaces the old file in one step.
  std::filesystem::path part = path;
  part += ".part";
  {
    std::ofstream out(part, std::ios::trunc);
    for (const emu::Command& c : conv.Commands()) {
      // The line format: a word W with payload bytes 0x0A and 0xFF gives "W 2 0aff". Bytes that
      // form no command have an empty word and print as "-". An empty payload still leaves the
      // space after the length.
      out << (c.word.empty() ? "-" : c.word) << ' ' << c.payload.size() << ' ';
      for (std::uint8_t b : c.payload) {
        static constexpr char kHex[] = "0123456789abcdef";
        // High nibble first, so 0xA7 prints as "a7".
        out << kHex[b >> 4] << kHex[b & 0xF];
      }
      out << '\n';
    }
    // After a failed write the .part file is not renamed, and the previous complete file stays in
    // place.
    if (!out) return;
  }
  std::error_code ec;
  // This is the error_code overload, so a failed rename throws nothing. An exception escaping the
  // detached thread's function would call std::terminate; here the thread simply tries again next
  // round.
  std::filesystem::rename(part, path, ec);
}

// Shown for -h or --help (exit 0) and for any argument that does not parse (exit 2).
void Usage() {
  std::fprintf(
      stderr,
      "usage: quorvant-emulator [PORT] [--id N] [--firmware N] [--reply-bytes 0-3] "
      "[--streaming]\n"
      "       [--corrupt-frames FROM [COUNT]] [--cut-frame N [BYTES]] [--silent-from N]\n"
      "       [--drop-at-frame N] [--drip-read MS] [--store-interval MS] [--commands FILE]\n"
      "       [--settings V0,...,V16]\n"
      "  PORT           TCP port on 127.0.0.1 (default %d, 0 for any free port)\n"
      "  --id N         converter id of the identify reply (default 4)\n"
      "  --firmware N   firmware byte of the identify reply (default 17, version 1.7)\n"
      "  --reply-bytes  length of the identify reply: 3, older 1 or 2, or 0 (silent)\n"
      "  --streaming    start as a converter that is sending live frames\n"
      "  Live frames are counted from 0 at the emulator's start, across streams:\n"
      "  --corrupt-frames FROM [COUNT]  frames FROM.. get a wrong check byte (COUNT\n"
      "                 frames, default 1; -1 for every frame from FROM on)\n"
      "  --cut-frame N [BYTES]  only the first BYTES (default 7) of frame N go out\n"
      "  --silent-from N  from frame N on nothing is sent until the stream is started\n"
      "                 again (a resume after a reconnection)\n"
      "  --drop-at-frame N  the link drops when frame N is due; the next connection\n"
      "                 works and the stream can be resumed\n"
      "  --drip-read MS the settings reply (\"fiusfiur\") goes out one byte every MS\n"
      "                 milliseconds, the first MS after the word\n"
      "  --store-interval MS  a written block's 17 storing-progress bytes go out one\n"
      "                 every MS milliseconds (default 10)\n"
      "  --commands FILE  keeps FILE up to date with the commands received, one\n"
      "                 \"WORD PAYLOAD-LENGTH PAYLOAD-HEX\" line each (\"-\" for bytes\n"
      "                 that form no command), renewed every %d ms\n"
      "  --settings V0,...,V16  the 17 settings the converter stores (signed 16-bit),\n"
      "                 in place of its default block\n",
      kDefaultPort, kCommandsEveryMs);
}

// Decimal, or hexadecimal with 0x; a leading zero is not octal.
bool ToInt(const char* s, long lo, long hi, long& out) {
  char* end = nullptr;
  // Only an explicit 0x or 0X selects base 16, so "010" reads as ten and "0x1F" as 31.
  const bool hex = s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
  out = std::strtol(s, &end, hex ? 16 : 10);
  // *s rejects an empty argument, *end rejects trailing text such as "12a", and lo and hi reject
  // out-of-range values. out is written even when the result is false.
  return *s && *end == '\0' && out >= lo && out <= hi;
}

// Seventeen signed 16-bit numbers separated by commas.
bool ToSettings(const char* s, emu::Settings& out) {
  std::istringstream in(s);
  std::string field;
  std::size_t n = 0;
  while (std::getline(in, field, ',')) {
    long v = 0;
    // n is checked before the write, so an eighteenth field fails instead of writing past the
    // array. An empty field such as "1,,2" fails in ToInt.
    if (n == out.size() || !ToInt(field.c_str(), INT16_MIN, INT16_MAX, v)) return false;
    out[n++] = static_cast<std::int16_t>(v);
  }
  // Fewer than seventeen fields fail. A single trailing comma adds no field, because getline
  // extracts nothing at the end of input.
  return n == out.size();
}

}  // namespace

int main(int argc, char** argv) {
  // firmware 0x11 is the 17 that the usage text gives as the default.
  long port = kDefaultPort, id = 4, firmware = 0x11, replyBytes = 3;
  bool streaming = false;
  std::string commandsFile;
  emu::Settings settings = emu::kPresetOldStandard;
  emu::Faults faults;
  emu::Timing timing;
  // An optional second number after an option's first.
  auto optional = [&](int& i, long lo, long hi, long& out) {
    long v = 0;
    if (i + 1 < argc && argv[i + 1][0] != '-' && ToInt(argv[i + 1], lo, hi, v)) {
      out = v;
      ++i;
    } else if (i + 1 < argc && std::strcmp(argv[i + 1], "-1") == 0 && lo < 0) {
      out = -1;
      ++i;
    }
  };
  // The option's one number, between lo and hi, into field.
  auto number = [&](int& i, long lo, long hi, auto& field) {
    long v = 0;
    const bool good = ToInt(argv[++i], lo, hi, v);
    // The value is cast to the field's own type. The field is assigned even when the range check
    // fails, but main then exits.
    field = static_cast<std::remove_reference_t<decltype(field)>>(v);
    return good;
  };
  // Frame numbers are accepted up to 2^40, which is 1099511627776.
  constexpr long kFrameMax = 1L << 40;
  constexpr long kIntervalMaxMs = 60000;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // An option given as the last argument falls through to the PORT branch, where its text fails
    // to parse, giving usage and exit 2.
    const bool hasValue = i + 1 < argc;
    bool ok = true;
    if (a == "--id" && hasValue) {
      ok = ToInt(argv[++i], 0, 65535, id);
    } else if (a == "--firmware" && hasValue) {
      ok = ToInt(argv[++i], 0, 255, firmware);
    } else if (a == "--reply-bytes" && hasValue) {
      ok = ToInt(argv[++i], 0, 3, replyBytes);
    } else if (a == "--streaming") {
      streaming = true;
    } else if (a == "--corrupt-frames" && hasValue) {
      long from = 0, count = 1;
      ok = ToInt(argv[++i], 0, kFrameMax, from);
      optional(i, -1, kFrameMax, count);
      faults.corruptFrom = from;
      faults.corruptCount = count;
    } else if (a == "--cut-frame" && hasValue) {
      long n = 0, bytes = 7;
      ok = ToInt(argv[++i], 0, kFrameMax, n);
      optional(i, 0, 18, bytes);
      faults.cutFrame = n;
      faults.cutBytes = static_cast<int>(bytes);
    } else if (a == "--silent-from" && hasValue) {
      ok = number(i, 0, kFrameMax, faults.silentFrom);
    } else if (a == "--drop-at-frame" && hasValue) {
      ok = number(i, 0, kFrameMax, faults.dropAtFrame);
    } else if (a == "--drip-read" && hasValue) {
      ok = number(i, 1, kIntervalMaxMs, faults.settingsReplyDripMs);
    } else if (a == "--store-interval" && hasValue) {
      ok = number(i, 1, kIntervalMaxMs, timing.progressIntervalMs);
    } else if (a == "--commands" && hasValue) {
      commandsFile = argv[++i];
    } else if (a == "--settings" && hasValue) {
      ok = ToSettings(argv[++i], settings);
    } else if (a == "-h" || a == "--help") {
      Usage();
      return 0;
    } else {
      // Any other argument must be a port number. A later port overrides an earlier one, and an
      // unknown option fails here.
      ok = ToInt(argv[i], 0, 65535, port);
    }
    if (!ok) {
      Usage();
      return 2;
    }
  }

  auto conv = std::make_shared<emu::Converter>(settings);
  const auto fw = static_cast<std::uint8_t>(firmware);
  // The 3-byte reply is the id low byte, then the id high byte, then firmware. The defaults id 4
  // and firmware 0x11 give {0x04, 0x00, 0x11}.
  const emu::Bytes full = {static_cast<std::uint8_t>(id & 0xFF), static_cast<std::uint8_t>(id >> 8),
                           fw};
  const emu::Bytes older = {fw, static_cast<std::uint8_t>(id & 0xFF)};
  // Shorter replies are prefixes of {firmware, id low}: with the defaults, 1 gives {0x11}, 2 gives
  // {0x11, 0x04}, and 0 gives no bytes.
  conv->SetIdentifyReply(replyBytes == 3 ? full
                                         : emu::Bytes(older.begin(), older.begin() + replyBytes));
  conv->SetFaults(faults);
  conv->SetTiming(timing);
  if (streaming) conv->StartStreaming(0);
  try {
    emu::TcpServer server(conv, static_cast<int>(port));
    std::printf("quorvant-emulator: converter on 127.0.0.1:%d\n", server.Port());
    std::printf("  use it with QUORVANT_BLUETOOTH=tcp:127.0.0.1:%d\n", server.Port());
    std::fflush(stdout);
    // Ends with the process: the emulator runs until it is killed.
    if (!commandsFile.empty())
      std::thread([conv, commandsFile] {
        for (;;) {
          WriteCommands(*conv, commandsFile);
          std::this_thread::sleep_for(std::chrono::milliseconds(kCommandsEveryMs));
        }
      }).detach();
    // Run blocks. Anything derived from std::exception that is thrown here or by the server's
    // construction prints its message and exits with status 1.
    server.Run();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quorvant-emulator: %s\n", e.what());
    return 1;
  }
  return 0;
}
